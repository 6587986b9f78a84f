// A long check outside the suite: COUNT random q in [-9.5, 0) (seeded),
// FNORM on each certified path this CPU runs against the plain reference
// walk, bit for bit, under the probe programs' MXCSR. Prints each
// difference and a summary line; exits 1 on any difference.
//
// usage: certified_random_check COUNT SEED

#include <cstdio>
#include <cstdlib>
#include <random>
#include <xmmintrin.h>

#include "core/dispatch/cpu_features.h"
#include "floating_point/control_words.h"
#include "oracles/bits.h"
#include "oracles/reference_walk.h"
#include "oracles/walk_with.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: certified_random_check COUNT SEED\n");
    return 2;
  }
  const long count = std::atol(argv[1]);
  const unsigned long seed = std::strtoul(argv[2], nullptr, 10);
  const utrapeze::WalkPath paths[] = {utrapeze::WalkPath::kAvx512Certified,
                                      utrapeze::WalkPath::kAvx2Certified};
  long differences[2] = {0, 0};
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> argument(-9.5, 0.0);
  const unsigned saved = _mm_getcsr();
  for (long i = 0; i < count; ++i) {
    const double q = argument(random);
    const double expected = reference::fnorm(q);
    for (int p = 0; p < 2; ++p) {
      if (!utrapeze::cpu_runs(paths[p])) {
        continue;
      }
      _mm_setcsr(floating_point::kProbeMxcsr);
      const double result = utrapeze::fnorm_with(paths[p], q);
      _mm_setcsr(saved);
      if (bits_of(result) != bits_of(expected)) {
        ++differences[p];
        std::printf("%s differs at q = %a\n", utrapeze::walk_path_name(paths[p]), q);
      }
    }
  }
  std::printf("seed %lu: %ld walks; differences: %s %ld%s, %s %ld%s\n", seed, count,
              utrapeze::walk_path_name(paths[0]), differences[0],
              utrapeze::cpu_runs(paths[0]) ? "" : " (not run)", utrapeze::walk_path_name(paths[1]),
              differences[1], utrapeze::cpu_runs(paths[1]) ? "" : " (not run)");
  return differences[0] + differences[1] == 0 ? 0 : 1;
}
