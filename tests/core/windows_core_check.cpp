// Under Wine, the core as the Windows build compiles it: its exponential and
// the reference walk's own transcription against the table of fdlibm's
// results; every walk path (the x64 calling convention, its stack alignment,
// the CPU detection) gives the same bits as the plain scalar walk, under the
// probe programs' MXCSR, also where the walk from 0 resumes from the
// checkpoints of the Windows build's table, and FNORM takes the fast path;
// and for the arguments whose walk is short, FNORM gives the bits of the
// reference walk, which has an exponential of its own. Exit status: the
// number of mismatches.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <xmmintrin.h>

#include "core/density.h"
#include "core/exponential.h"
#include "core/utrapeze.h"
#include "core/walk.h"
#include "core/walk_checkpoints.h"
#include "tests/core/exp_reference.h"
#include "tests/core/reference_walk.h"
#include "tests/core/walk_with.h"
#include "floating_point/control_words.h"

namespace {

using utrapeze::WalkPath;

std::uint64_t bits_of(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

} // namespace

int main() {
  // The table holds overflowing arguments: checked with every exception
  // masked, as a thread starts.
  int mismatches = 0;
  const auto exp_mismatch = [&](double x, double got, double expected) {
    std::printf("exp(%a) = %a instead of %a\n", x, got, expected);
  };
  mismatches +=
      exp_reference::mismatches([](double x) { return utrapeze::exponential(x); }, exp_mismatch);
  mismatches += exp_reference::mismatches([](double x) { return reference::exp(x); }, exp_mismatch);
  _mm_setcsr(floating_point::probe_mxcsr);
  const double arguments[] = {1e-6, 2e-5, 0.3,  1.0,   -1.0,  2.5,  -5.0,
                              7.3,  8.0,  40.0, -38.6, -39.0, -1e6, 1e300};
  const double on_checkpoint = utrapeze::kWalkCheckpoints[488].x;
  const double near_checkpoints[] = {on_checkpoint, std::nextafter(on_checkpoint, 0.0),
                                     std::nextafter(on_checkpoint, 8.0),
                                     std::nextafter(utrapeze::kWalkCheckpoints[1].x, 0.0)};
  const bool avx2 = utrapeze::cpu_supports_avx2();
  const auto check = [&](double q) {
    const double plain = utrapeze::fnorm_with(WalkPath::kPlainScalar, q);
    const double results[] = {utrapeze::fnorm_with(WalkPath::kSse2, q),
                              avx2 ? utrapeze::fnorm_with(WalkPath::kAvx2, q) : plain,
                              utrapeze::fnorm_from_checkpoints_with(WalkPath::kPlainScalar, q),
                              utrapeze::fnorm_from_checkpoints_with(WalkPath::kSse2, q),
                              avx2 ? utrapeze::fnorm_from_checkpoints_with(WalkPath::kAvx2, q)
                                   : plain,
                              FNORM(q)};
    for (double r : results) {
      if (bits_of(r) != bits_of(plain)) {
        std::printf("q = %.17g: %.17g instead of %.17g\n", q, r, plain);
        ++mismatches;
      }
    }
  };
  for (double q : arguments) {
    check(q);
  }
  for (double q : near_checkpoints) {
    check(q);
  }
  for (double q : {1e-6, 2e-5, 0.3, 1.0, -1.0, 2.5, -5.0, 7.3, near_checkpoints[3]}) {
    const double walked = reference::fnorm(q);
    if (bits_of(FNORM(q)) != bits_of(walked)) {
      std::printf("q = %.17g: FNORM %.17g, reference walk %.17g\n", q, FNORM(q), walked);
      ++mismatches;
    }
  }
  const bool fast = utrapeze::preferred_walk_path() == (avx2 ? WalkPath::kAvx2 : WalkPath::kSse2);
  if (!fast) {
    std::printf("FNORM does not take the fast path under MXCSR %04X\n",
                floating_point::probe_mxcsr);
    ++mismatches;
  }
  std::printf("%d mismatches (AVX2 %s)\n", mismatches, avx2 ? "tested" : "not available");
  return mismatches;
}
