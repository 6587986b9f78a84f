// Every path of the walk that this CPU runs (the core's list) against the
// plain walk, bit for bit: the scalar walk with and without its early end and
// the lane walks. WalkPathOnThisCpu names each path once and skips, with the
// reason, the ones this CPU or system cannot run.

#include "core/dispatch/cpu_features.h"
#include "core/dispatch/walk.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

#include "core/scalar/density.h"
#include "floating_point/control_words.h"
#include "oracles/bits.h"
#include "oracles/mxcsr_scope.h"
#include "oracles/reference_walk.h"
#include "oracles/walk_with.h"
#include "tests/core/walk_path_params.h"

namespace {

using utrapeze::WalkPath;

constexpr double kEpsilon = utrapeze::kIntegrationStep;

// Each path under the default control word (all exceptions masked) and under
// the probe programs' MXCSR (invalid, zero-divide, overflow trap: a fault
// would end the test with SIGFPE).
void expect_every_path_matches(double q) {
  const double expected = reference::fnorm(q);
  const unsigned saved = oracles::current_mxcsr();
  for (unsigned control : {saved, floating_point::kProbeMxcsr}) {
    for (WalkPath path : utrapeze::cpu_walk_paths()) {
      const double result =
          oracles::under_mxcsr(control, [&] { return utrapeze::fnorm_with(path, q); });
      EXPECT_EQ(bits_of(result), bits_of(expected))
          << std::hexfloat << "q = " << q << ", path " << utrapeze::walk_path_name(path)
          << ", MXCSR " << control;
    }
  }
}

// Each path by name, skipped with the reason where this CPU or system does
// not run it: the walks of the benchmark's arguments and a stretch of the far
// tail, under both control words.
class WalkPathOnThisCpu : public testing::TestWithParam<WalkPath> {};

TEST_P(WalkPathOnThisCpu, MatchesThePlainWalk) {
  WalkPath path = GetParam();
  TAKE_FORM_OR_SKIP(path);
  const unsigned saved = oracles::current_mxcsr();
  for (double q : {-5.0, -2.0, -0.3, 1.0, 5.0, 7.2}) {
    const double expected = reference::fnorm(q);
    for (unsigned control : {saved, floating_point::kProbeMxcsr}) {
      const double result =
          oracles::under_mxcsr(control, [&] { return utrapeze::fnorm_with(path, q); });
      EXPECT_EQ(bits_of(result), bits_of(expected))
          << std::hexfloat << "q = " << q << ", MXCSR " << control;
    }
  }
  const double expected = reference::trapeze_normale(-38.7, -37.4);
  for (unsigned control : {saved, floating_point::kProbeMxcsr}) {
    const double result = oracles::under_mxcsr(
        control, [&] { return utrapeze::trapeze_normale_with(path, -38.7, -37.4); });
    EXPECT_EQ(bits_of(result), bits_of(expected)) << "-38.7 .. -37.4, MXCSR " << control;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, WalkPathOnThisCpu,
                         testing::ValuesIn(test_paths::every_walk_path(true)),
                         test_paths::path_name);

// Short walks: tiny arguments, the step's neighbours, the tie region
// [2^-16, 2^-15) and binade edges of small abscissae, both signs.
TEST(WalkPaths, ShortWalks) {
  std::vector<double> arguments{5e-324,
                                1e-310,
                                1e-300,
                                1e-20,
                                1e-6,
                                kEpsilon,
                                std::nextafter(kEpsilon, 0.0),
                                std::nextafter(kEpsilon, 1.0),
                                1.5e-5,
                                2e-5,
                                3.3e-5,
                                1.7e-4,
                                0.0123,
                                0.3};
  for (int e = -18; e <= -2; ++e) {
    const double edge = std::ldexp(1.0, e);
    for (double x : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 1.0), edge + kEpsilon,
                     edge - kEpsilon, edge + 16 * kEpsilon, edge * 1.37}) {
      arguments.push_back(x);
    }
  }
  for (double q : arguments) {
    expect_every_path_matches(q);
    expect_every_path_matches(-q);
  }
}

class WalkPathsLong : public testing::TestWithParam<double> {};

TEST_P(WalkPathsLong, MatchesThePlainWalk) {
  expect_every_path_matches(GetParam());
}

// Binade edges of the abscissae (0.5 ... 32), the region where the sum
// settles (about 7.17), where the density underflows (about +-38.6), and the
// arguments of the benchmark.
INSTANTIATE_TEST_SUITE_P(Arguments, WalkPathsLong,
                         testing::Values(0.5, std::nextafter(0.5, 1.0), -0.5,
                                         std::nextafter(-0.5, -1.0), 1.0, std::nextafter(1.0, 0.0),
                                         -1.0, 1.0 + 3e-5, -1.0 - 3e-5, 2.0,
                                         std::nextafter(2.0, 3.0), -2.0, -2.0 - 1e-5, 4.0, -4.0,
                                         4.00001, -4.00001, 5.0, -5.0, 7.0, 7.17, 7.2, 7.5, 8.0,
                                         8.0 + 1e-5, -8.0, -8.0 - 1e-5, 10.0, 16.0, -16.0,
                                         -16.00002, 32.0, -32.0, -32.00001, 38.6, -38.5, -38.6,
                                         -38.62, -38.625, -39.0, 40.0));

// Arguments spread over the range where walks differ most (fixed seed).
TEST(WalkPaths, SpreadArguments) {
  std::mt19937_64 random(20261222);
  std::uniform_real_distribution<double> ordinary(-8.5, 8.5);
  std::uniform_real_distribution<double> exponent(-20.0, 0.0);
  for (int i = 0; i < 24; ++i) {
    expect_every_path_matches(ordinary(random));
    const double small = std::exp2(exponent(random));
    expect_every_path_matches(i % 2 == 0 ? small : -small);
  }
}

TEST(WalkPaths, GeneralIntervals) {
  const double intervals[][2] = {{-3.0, -1.0},   {1.0, 2.5},     {-0.5, 0.75},  {37.0, 39.0},
                                 {-39.0, -37.5}, {5.0, 100.0},   {-1e-5, 1e-5}, {2.0, 2.0 + 1e-9},
                                 {-2.5, 3.25},   {-38.7, -38.6}, {6.5, 7.0}};
  for (const auto &interval : intervals) {
    const double expected = reference::trapeze_normale(interval[0], interval[1]);
    for (WalkPath path : utrapeze::cpu_walk_paths()) {
      EXPECT_EQ(bits_of(utrapeze::trapeze_normale_with(path, interval[0], interval[1])),
                bits_of(expected))
          << interval[0] << " .. " << interval[1] << ", path " << utrapeze::walk_path_name(path);
    }
  }
}

// Flush-to-zero and denormals-are-zero change the sums over the subnormal
// densities near +-38.6 (these intervals give other bits than under the
// default control word); the path FNORM then takes still gives the plain
// walk's bits, also where it skips the +0 densities or stops before them.
TEST(WalkPaths, PlainScalarMatchesUnderFlushToZeroAndDenormalsAreZero) {
  const double intervals[][2] = {{-40.0, -37.0}, {37.0, 39.0}, {-38.7, -38.0}, {-40.0, 0.0}};
  using namespace floating_point;
  for (unsigned control :
       {kMxcsrPowerOn | kMxcsrFlushToZero, kMxcsrPowerOn | kMxcsrDenormalsAreZero,
        kMxcsrPowerOn | kMxcsrFlushToZero | kMxcsrDenormalsAreZero}) {
    for (const auto &interval : intervals) {
      struct Walked {
        WalkPath chosen;
        double expected, result;
      };
      const Walked walked = oracles::under_mxcsr(control, [&] {
        const WalkPath chosen = utrapeze::preferred_walk_path();
        return Walked{chosen, reference::trapeze_normale(interval[0], interval[1]),
                      utrapeze::trapeze_normale_with(chosen, interval[0], interval[1])};
      });
      EXPECT_EQ(walked.chosen, WalkPath::kPlainScalar) << "MXCSR " << control;
      EXPECT_EQ(bits_of(walked.result), bits_of(walked.expected))
          << interval[0] << " .. " << interval[1] << ", MXCSR " << control;
    }
  }
}

// Two random arguments (fixed seed) in the range of each shortcut: the
// checkpoints, the early end, the walk from q up to -9.5, the late start and
// the zero stretch; on every path, the walk for q > 0 resumed from the
// checkpoints as the module resumes it, under the probe programs' MXCSR. A
// sample small enough for the emulated CPUs' runs too.
TEST(WalkPaths, RandomArgumentsOfEachShortcut) {
  const double ranges[][2] = {
      {0.0, 7.0}, {7.2, 40.0}, {-9.5, 0.0}, {-38.6, -9.5}, {-45.0, -38.625}};
  std::mt19937_64 random(20261229);
  for (const auto &range : ranges) {
    std::uniform_real_distribution<double> argument(range[0], range[1]);
    for (int i = 0; i < 2; ++i) {
      const double q = argument(random);
      const double expected = reference::fnorm(q);
      for (WalkPath path : utrapeze::cpu_walk_paths()) {
        const double result = oracles::under_mxcsr(floating_point::kProbeMxcsr, [&] {
          return utrapeze::fnorm_from_checkpoints_with(path, q);
        });
        EXPECT_EQ(bits_of(result), bits_of(expected))
            << std::hexfloat << "q = " << q << ", path " << utrapeze::walk_path_name(path);
      }
    }
  }
}

// The fast paths under the control states they rely on (round to nearest,
// no flush, precision, underflow and denormal masked; the other masks free),
// the plain walk under any other, and the checkpoints' state (round to
// nearest, precision masked). On AArch64 the states are FPCR's (MXCSR's
// meaning in it: oracles/aarch64_control.h); a CPU without floating-point
// traps (most AArch64 ones, qemu-aarch64) keeps every exception masked
// whatever is asked, and a state it cannot hold is left out.
TEST(WalkPaths, ChoiceFollowsTheControlWord) {
  using namespace floating_point;
  const struct {
    const char *name;
    unsigned control;
    bool fast;
    bool checkpoints;
  } states[] = {{"the probe programs'", kProbeMxcsr, true, true},
                {"power-on", kMxcsrPowerOn, true, true},
                {"overflow unmasked", kMxcsrPowerOn & ~kMxcsrOverflowMask, true, true},
                {"underflow unmasked", kProbeMxcsr & ~kMxcsrUnderflowMask, false, true},
                {"denormal unmasked", kProbeMxcsr & ~kMxcsrDenormalMask, false, true},
                {"precision unmasked", kMxcsrPowerOn & ~kMxcsrPrecisionMask, false, false},
                {"rounding down", kMxcsrPowerOn | kMxcsrRoundDown, false, false},
                {"rounding up", kMxcsrPowerOn | kMxcsrRoundUp, false, false},
                {"rounding toward zero", kMxcsrPowerOn | kMxcsrRoundTowardZero, false, false},
                {"flush-to-zero", kMxcsrPowerOn | kMxcsrFlushToZero, false, true},
                {"denormals-are-zero", kMxcsrPowerOn | kMxcsrDenormalsAreZero, false, true}};
  const WalkPath fastest = utrapeze::cpu_walk_paths().fastest();
#if defined(__x86_64__)
  EXPECT_NE(fastest, WalkPath::kPlainScalar); // every x86-64 CPU has SSE2
#endif
  for (const auto &state : states) {
    const unsigned held = oracles::under_mxcsr(state.control, oracles::current_mxcsr);
    if ((held & kMxcsrMasks) != (state.control & kMxcsrMasks)) {
      continue; // an unmasked exception that the CPU does not trap
    }
    EXPECT_EQ(oracles::under_mxcsr(state.control, utrapeze::preferred_walk_path),
              state.fast ? fastest : WalkPath::kPlainScalar)
        << state.name;
    EXPECT_EQ(oracles::under_mxcsr(state.control, utrapeze::checkpoints_apply), state.checkpoints)
        << state.name;
  }
}

} // namespace
