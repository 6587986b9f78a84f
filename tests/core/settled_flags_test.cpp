// The status flags a call leaves: on every path, from cleared flags under the
// probe programs' MXCSR and the power-on one, those of the reference walk,
// on both sides of the limits where the walk's early end stops before the
// trapezoids turn subnormal (core/scalar/settled_flags.h), and for random arguments
// of each shortcut (the checkpoints, the early end, the late start, the zero
// stretch).

#include "core/scalar/settled_flags.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>

#include "core/dispatch/cpu_features.h"
#include "core/dispatch/walk.h"
#include "core/dispatch/walk_paths.h"
#include "core/scalar/density.h"
#include "core/utrapeze.h"
#include "floating_point/control_words.h"
#include "oracles/bits.h"
#include "oracles/mxcsr_scope.h"
#include "oracles/reference_walk.h"
#include "oracles/walk_with.h"
#include "tests/core/cpu_emulator.h"
#include "tests/core/doubled_trapezoid.h"

namespace {

using utrapeze::WalkPath;

constexpr double kEpsilon = utrapeze::kIntegrationStep;
constexpr double kInf = std::numeric_limits<double>::infinity();
// (AArch64 has no denormal-operand flag: FPSR's input-denormal flag, which
// stands for it, is set only where flush-to-zero replaces an input. There
// the cases expect underflow alone.)
#if defined(__aarch64__)
constexpr unsigned kUnderflowAndDenormal = floating_point::kMxcsrUnderflowFlag;
#else
constexpr unsigned kUnderflowAndDenormal =
    floating_point::kMxcsrUnderflowFlag | floating_point::kMxcsrDenormalFlag;
#endif

// A result stored where the compiler must keep it, so that the walk that
// computes it, and the flags it raises, stay in place.
double kept(double result) {
  volatile double stored = result;
  return stored;
}

// The reference walk's flags; beyond 40 (where its walk may not end) those of
// its walk to 40: from kZeroDensityBound on every step adds +0 exactly.
unsigned reference_flags(double q) {
  volatile double argument = q < 40.0 ? q : 40.0;
  return oracles::under_mxcsr_with_flags(floating_point::kProbeMxcsr,
                                         [&] { return kept(reference::fnorm(argument)); })
      .flags;
}

// FNORM as the module runs it, and on each lane path with the checkpoints,
// under the probe programs' MXCSR and the power-on one: the reference walk's
// flags, which also holds the underflow and denormal flags the case expects.
void expect_reference_flags(double q, int expect_underflow_and_denormal = -1) {
  const unsigned expected = reference_flags(q);
  if (expect_underflow_and_denormal >= 0) {
    EXPECT_EQ((expected & kUnderflowAndDenormal) == kUnderflowAndDenormal,
              expect_underflow_and_denormal == 1)
        << std::hexfloat << "q = " << q << ", flags " << expected;
  }
  volatile double argument = q;
  for (unsigned control : {floating_point::kProbeMxcsr, floating_point::kMxcsrPowerOn}) {
    EXPECT_EQ(oracles::under_mxcsr_with_flags(control, [&] { return kept(FNORM(argument)); }).flags,
              expected)
        << std::hexfloat << "q = " << q << ", FNORM, MXCSR " << control;
    for (WalkPath path : utrapeze::cpu_lane_paths()) {
      EXPECT_EQ(
          oracles::under_mxcsr_with_flags(
              control, [&] { return kept(utrapeze::fnorm_from_checkpoints_with(path, argument)); })
              .flags,
          expected)
          << std::hexfloat << "q = " << q << ", path " << utrapeze::walk_path_name(path)
          << ", MXCSR " << control;
    }
  }
}

// The smallest x in [low, high] with b(x) < limit (b of settled_flags.h: the
// full step's trapezoid from x before halving).
double first_below(double limit, double low, double high) {
  return first_below_from(low, high, limit);
}

double above(double x) {
  return std::nextafter(x, kInf);
}
double below(double x) {
  return std::nextafter(x, 0.0);
}

TEST(SettledFlags, LimitsAreWhereTheTrapezoidsTurnSubnormal) {
  EXPECT_EQ(bits_of(first_below(0x1p-1021, 36.0, 38.0)), bits_of(utrapeze::kSettledDenormalLimit));
  EXPECT_GE(doubled_trapezoid(below(utrapeze::kSettledDenormalLimit)), 0x1p-1021);
  EXPECT_LT(doubled_trapezoid(utrapeze::kSettledDenormalLimit), 0x1p-1021);
  // Up to the normal end even a last step one ulp (2^-47) wide is normal.
  EXPECT_GE(utrapeze::density(utrapeze::kSettledNormalEnd) * 0x1p-47, 0x1p-1021);
  // The fall along the walk that the early end's flags rely on.
  double previous = 1.0;
  for (double x = 37.25; x < 37.4; x = x + kEpsilon) {
    const double b = doubled_trapezoid(x);
    ASSERT_LE(b, previous) << std::hexfloat << x;
    previous = b;
  }
}

// The abscissae of the walk from 0: after n full steps.
double abscissa_after(std::int64_t steps) {
  double x = 0.0;
  for (std::int64_t i = 0; i < steps; ++i) {
    x = x + kEpsilon;
  }
  return x;
}

// Both sides of each limit, ends on and just past the walk's abscissae there
// (a last step one ulp wide has a subnormal trapezoid from about 36.7 on),
// and where the densities turn subnormal and +0.
TEST(SettledFlags, FlagsMatchTheReferenceWalkAtTheLimits) {
  SKIP_WHERE_THE_EMULATOR_LACKS("denormal-flag");
  const double limit = utrapeze::kSettledDenormalLimit;
  const double on_grid_at_37 = abscissa_after(3'700'000);
  const double on_grid_at_36_6 = abscissa_after(3'660'000);
  const struct {
    double q;
    int underflow_and_denormal; // 1 both expected, 0 neither, -1 either
  } cases[] = {{7.5, 0},
               {utrapeze::kSettledNormalEnd, 0},
               {above(utrapeze::kSettledNormalEnd), 0},
               {on_grid_at_36_6, 0},
               {above(on_grid_at_36_6), 0},
               {on_grid_at_37, 0},
               {above(on_grid_at_37), 1},
               {below(limit), -1},
               {limit, -1},
               {above(limit), -1},
               {limit + kEpsilon, -1},
               {limit + 3 * kEpsilon, -1},
               {37.3271, 1},
               {37.3272, 1},
               {37.62, 1},
               {38.58, 1},
               {utrapeze::kZeroDensityBound, 1},
               {40.0, 1},
               {1e300, 1},
               {kInf, 1}};
  for (const auto &c : cases) {
    expect_reference_flags(c.q, c.underflow_and_denormal);
  }
}

// A few random arguments of each shortcut.
TEST(SettledFlags, RandomArgumentsOfEachShortcutMatchTheReferenceWalk) {
  const struct {
    const char *shortcut;
    double low;
    double high;
  } ranges[] = {{"checkpoints", 0.0, 7.0},
                {"early end", 7.2, 39.0},
                {"early end in the subnormal trapezoids", 37.3, 37.33},
                {"late start", -38.6, -9.5},
                {"zero stretch", -45.0, -38.625}};
  std::mt19937_64 random(20261225);
  for (const auto &range : ranges) {
    std::uniform_real_distribution<double> argument(range.low, range.high);
    for (int i = 0; i < 3; ++i) {
      const double q = argument(random);
      SCOPED_TRACE(range.shortcut);
      expect_reference_flags(q);
    }
  }
}

} // namespace
