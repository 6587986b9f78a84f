// How often a late start's two sums fail to meet (deep_tail.h): for COUNT
// random q in [-38.6, -START) (fixed seed), FNORM's walk on the lane path
// this CPU prefers, under the probe programs' MXCSR, with the first
// start START and the deeper start of the core, and the outcome of each.
// Prints the share of walks that fell back and what a walk cost on each
// outcome (median and slowest, in µs), and the first 20 q that fell back.
//
//   deep_tail_fallbacks [COUNT [SEED [START...]]]   defaults: 10000 20261225 9.5

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>
#include <xmmintrin.h>

#include "core/dispatch/walk.h"
#include "core/dispatch/walk_path_steps.h"
#include "core/scalar/deep_tail.h"
#include "core/scalar/density.h"
#include "floating_point/control_words.h"

namespace {

using utrapeze::DeepTailOutcome;

struct Tally {
  std::vector<double> microseconds;
  std::vector<double> arguments;
};

void print_tally(const char *name, Tally &tally) {
  std::vector<double> &t = tally.microseconds;
  if (t.empty()) {
    std::printf("  %-14s %6d\n", name, 0);
    return;
  }
  std::sort(t.begin(), t.end());
  std::printf("  %-14s %6zu   median %9.1f us   slowest %9.1f us\n", name, t.size(),
              t[t.size() / 2], t.back());
}

} // namespace

int main(int argc, char **argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261225;
  std::vector<double> starts;
  for (int i = 3; i < argc; ++i) {
    starts.push_back(std::atof(argv[i]));
  }
  if (starts.empty()) {
    starts.push_back(utrapeze::kDeepTailStarts.first);
  }
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(floating_point::kProbeMxcsr);
  const utrapeze::WalkPath path = utrapeze::preferred_walk_path();
  const utrapeze::LaneSteps steps = utrapeze::lane_steps(path);
  std::printf("%d random q in [-38.6, -start), seed %llu, path %s, deeper start %g\n", count, seed,
              utrapeze::walk_path_name(path), utrapeze::kDeepTailStarts.deeper);
  for (const double start : starts) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> argument(-38.6, -start);
    Tally tallies[3];
    for (int i = 0; i < count; ++i) {
      const double q = argument(random);
      DeepTailOutcome outcome;
      const auto begin = std::chrono::steady_clock::now();
      const double sum = utrapeze::walk_deep_tail(
          steps, q, utrapeze::density(q), 0.0, {start, utrapeze::kDeepTailStarts.deeper}, &outcome);
      const auto end = std::chrono::steady_clock::now();
      asm volatile("" : : "x"(sum));
      Tally &tally = tallies[static_cast<int>(outcome)];
      tally.microseconds.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
      tally.arguments.push_back(q);
    }
    const std::size_t fallbacks = tallies[1].arguments.size() + tallies[2].arguments.size();
    std::printf("start %g: %zu of %d fell back (%.3f %%)\n", start, fallbacks, count,
                100.0 * static_cast<double>(fallbacks) / count);
    print_tally("first start", tallies[0]);
    print_tally("deeper start", tallies[1]);
    print_tally("full walk", tallies[2]);
    int listed = 0;
    for (int o = 1; o < 3; ++o) {
      for (const double q : tallies[o].arguments) {
        if (++listed <= 20) {
          std::printf("    fell back: q = %.17g\n", q);
        }
      }
    }
  }
  _mm_setcsr(saved);
  return 0;
}
