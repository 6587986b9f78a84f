// The late start of walks deep in the left tail (core/scalar/deep_tail.h): its
// abscissa against the plain steps, its bound against the plain walk's sum
// there, the results and the status flags of every lane path against the
// plain walk, and the fallbacks through the starts that tests may choose.

#include "core/scalar/deep_tail.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

#include "core/dispatch/cpu_features.h"
#include "core/dispatch/walk.h"
#include "core/dispatch/walk_path_steps.h"
#include "core/scalar/deep_tail_bound.h"
#include "core/scalar/deep_tail_flags.h"
#include "core/scalar/density.h"
#include "floating_point/control_words.h"
#include "oracles/bits.h"
#include "oracles/mxcsr_scope.h"
#include "oracles/walk_with.h"
#include "tests/core/cpu_emulator.h"
#include "tests/core/doubled_trapezoid.h"
#include "tests/core/random_arguments.h"

namespace {

using utrapeze::DeepTailOutcome;
using utrapeze::WalkPath;

constexpr double kEpsilon = utrapeze::kIntegrationStep;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kFirst = utrapeze::kDeepTailStarts.first;
constexpr double kDeeper = utrapeze::kDeepTailStarts.deeper;
constexpr unsigned kProbeMxcsr = floating_point::kProbeMxcsr;
constexpr unsigned kPowerOn = floating_point::kMxcsrPowerOn;

// The oracle of the start: the plain steps x + eps until x >= -start.
double stepped_start(double x, double start) {
  while (x < -start) {
    x = x + kEpsilon;
  }
  return x;
}

TEST(DeepTail, StartAbscissaMatchesThePlainSteps) {
  std::vector<double> arguments = random_arguments(120, -38.6, -kFirst, 20261225);
  for (double q : {-38.625, std::nextafter(-38.625, 0.0), -32.0, std::nextafter(-32.0, -kInf),
                   std::nextafter(-32.0, 0.0), -16.0, std::nextafter(-16.0, 0.0), -13.0 - kEpsilon,
                   std::nextafter(-kFirst, -kInf), -kFirst - kEpsilon, -kFirst - 1.5 * kEpsilon}) {
    arguments.push_back(q);
  }
  for (double start : {kFirst, kDeeper, 2.0, 20.0}) {
    for (double q : arguments) {
      if (q < -start) {
        ASSERT_EQ(bits_of(utrapeze::deep_tail_start(q, start)), bits_of(stepped_start(q, start)))
            << std::hexfloat << "q = " << q << ", start " << start;
      }
    }
  }
}

// The plain walk's sum where the late start begins (the walk of a fast path
// from q ending there: the walk to an abscissa of its own ends on it with a
// full step) lies within [0, U], and not far below U/2: U is not loose.
TEST(DeepTail, BoundHoldsOverThePlainWalksSumThere) {
  const oracles::MxcsrScope scope(kProbeMxcsr);
  const WalkPath path = utrapeze::preferred_walk_path();
  std::vector<double> arguments = random_arguments(100, -38.6, -kFirst, 7);
  arguments.push_back(-38.625);
  arguments.push_back(-38.6);
  for (double start : {kFirst, kDeeper}) {
    for (double q : arguments) {
      if (!(q < -start)) {
        continue;
      }
      const double x_m = utrapeze::deep_tail_start(q, start);
      const double bound = utrapeze::deep_tail_bound(x_m);
      const double reached = utrapeze::walk_with(path, q, utrapeze::density(q), 0.0, x_m);
      EXPECT_GE(reached, 0.0);
      EXPECT_LE(reached, bound) << std::hexfloat << "q = " << q << ", start " << start;
      if (q < -start - 1.0) {
        EXPECT_GT(reached, 0.4 * bound) << std::hexfloat << "q = " << q << ", start " << start;
      }
    }
  }
}

using Call = oracles::WithFlags<double>;

// AArch64 has no denormal-operand flag: FPSR's input-denormal flag, which
// stands for it, is set only where flush-to-zero replaces an input.
#if defined(__aarch64__)
constexpr bool kHasDenormalFlag = false;
#else
constexpr bool kHasDenormalFlag = true;
#endif

// fnorm on a path under a control word, from cleared status flags.
Call call_fnorm(WalkPath path, double q, unsigned control) {
  return oracles::under_mxcsr_with_flags(control, [&] { return utrapeze::fnorm_with(path, q); });
}

// Every lane path under the power-on control word and the probe programs':
// the plain walk's bits and status flags.
void expect_plain_walk(double q) {
  const Call plain = call_fnorm(WalkPath::kPlainScalar, q, kPowerOn);
  for (unsigned control : {kPowerOn, kProbeMxcsr}) {
    for (WalkPath path : utrapeze::cpu_lane_paths()) {
      const Call fast = call_fnorm(path, q, control);
      EXPECT_EQ(bits_of(fast.result), bits_of(plain.result))
          << std::hexfloat << "q = " << q << ", path " << static_cast<int>(path) << ", MXCSR "
          << control;
      EXPECT_EQ(fast.flags, plain.flags) << std::hexfloat << "q = " << q << ", path "
                                         << static_cast<int>(path) << ", MXCSR " << control;
    }
  }
}

double above(double x) {
  return std::nextafter(x, 0.0);
}
double below(double x) {
  return std::nextafter(x, -kInf);
}

// Either side of the starts, the binade edges, where the density and the
// trapezoids are subnormal or +0, and arguments of no end (the plain walk
// there is the scalar path's).
TEST(DeepTail, TableMatchesThePlainWalkWithItsFlags) {
  const double arguments[] = {
      -kFirst, below(-kFirst), above(-kFirst), below(-kDeeper), -16.0,  below(-16.0), above(-16.0),
      -32.0,   below(-32.0),   above(-32.0),   -37.0,           -37.62, -38.0,        -38.5,
      -38.6,   -38.625,        below(-38.625), above(-38.625),  -100.0, -1e150,       -kInf};
  for (double q : arguments) {
    expect_plain_walk(q);
  }
}

// The largest x in [low, high] with b(x) < limit (b of deep_tail_flags.h:
// the first step's trapezoid before its halving).
double last_below(double limit, double low, double high) {
  return first_below_from(high, low, limit);
}

TEST(DeepTail, FlagLimitsAreWhereTheFirstTrapezoidTurnsSubnormal) {
  EXPECT_EQ(bits_of(last_below(0x1p-1022, -38.7, -37.0)), bits_of(utrapeze::kUnderflowLimit));
  EXPECT_EQ(bits_of(last_below(0x1p-1021, -38.7, -37.0)), bits_of(utrapeze::kDenormalLimit));
  EXPECT_LT(doubled_trapezoid(utrapeze::kUnderflowLimit), 0x1p-1022);
  EXPECT_GE(doubled_trapezoid(above(utrapeze::kUnderflowLimit)), 0x1p-1022);
  EXPECT_LT(doubled_trapezoid(utrapeze::kDenormalLimit), 0x1p-1021);
  EXPECT_GE(doubled_trapezoid(above(utrapeze::kDenormalLimit)), 0x1p-1021);
  // The rise along the walk that the limits rely on, stepping through them.
  double previous = 0.0;
  for (double x = -37.4; x < -37.25; x = x + kEpsilon) {
    const double b = doubled_trapezoid(x);
    ASSERT_GE(b, previous) << std::hexfloat << x;
    previous = b;
  }
}

// Between the limits the densities are normal and a trapezoid is subnormal
// while b < 2^-1021; halving b is exact where its last bit is 0. Finds a
// first abscissa whose walk never rounds there (underflow stays clear) and
// one whose walk does.
double window_argument(bool rounds) {
  for (double q = utrapeze::kDenormalLimit; q > utrapeze::kUnderflowLimit; q = below(q)) {
    bool any_odd = false;
    for (double x = q; doubled_trapezoid(x) < 0x1p-1021; x = x + kEpsilon) {
      any_odd = any_odd || (bits_of(doubled_trapezoid(x)) & 1) != 0;
    }
    if (any_odd == rounds) {
      return q;
    }
  }
  ADD_FAILURE() << "no such argument";
  return utrapeze::kDenormalLimit;
}

TEST(DeepTail, FlagsMatchThePlainWalkAtTheirLimits) {
  SKIP_WHERE_THE_EMULATOR_LACKS("denormal-flag");
  const double without_underflow = window_argument(false);
  const double with_underflow = window_argument(true);
  const struct {
    double q;
    bool underflow;
    bool denormal;
  } cases[] = {{above(utrapeze::kDenormalLimit), false, false},
               {utrapeze::kDenormalLimit, false, true},
               {without_underflow, false, true},
               {with_underflow, true, true},
               {above(utrapeze::kUnderflowLimit), true, true},
               {utrapeze::kUnderflowLimit, true, true},
               {-37.61588706913768, true, true}, // the density turns subnormal
               {-38.5755, true, true}};          // the density turns +0
  for (const auto &c : cases) {
    const Call plain = call_fnorm(WalkPath::kPlainScalar, c.q, kProbeMxcsr);
    EXPECT_EQ((plain.flags & floating_point::kMxcsrUnderflowFlag) != 0, c.underflow)
        << std::hexfloat << c.q;
    EXPECT_EQ((plain.flags & floating_point::kMxcsrDenormalFlag) != 0,
              c.denormal && kHasDenormalFlag)
        << std::hexfloat << c.q;
    expect_plain_walk(c.q);
  }
}

// A few thousand arguments, each walked on the preferred path and every 8th
// on each other lane path too: the walk starts at the first start, the sums
// meet there, and the paths agree; every 50th against the whole walk of the
// preferred path with one sum (the plain walk's bits, walk_paths_test).
TEST(DeepTail, RandomArgumentsMeetAtTheFirstStartOnEveryPath) {
  if (utrapeze::cpu_lane_paths().count == 0) {
    GTEST_SKIP() << "this CPU or system runs no lane path, and only they start late";
  }
  const oracles::MxcsrScope scope(kProbeMxcsr);
  const WalkPath preferred = utrapeze::preferred_walk_path();
  const std::vector<double> arguments = random_arguments(2000, -38.6, -kFirst, 20261226);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const double q = arguments[i];
    const double fq = utrapeze::density(q);
    const auto late = [&](WalkPath path) {
      DeepTailOutcome outcome = DeepTailOutcome::kFullWalk;
      const double sum = utrapeze::walk_deep_tail(utrapeze::lane_steps(path), q, fq, 0.0,
                                                  utrapeze::kDeepTailStarts, &outcome);
      EXPECT_EQ(outcome, DeepTailOutcome::kFirstStart)
          << std::hexfloat << "q = " << q << ", path " << static_cast<int>(path);
      return sum;
    };
    const double expected = late(preferred);
    for (WalkPath path : utrapeze::cpu_lane_paths()) {
      if (path != preferred && i % 8 == 0) {
        ASSERT_EQ(bits_of(late(path)), bits_of(expected))
            << std::hexfloat << "q = " << q << ", path " << static_cast<int>(path);
      }
    }
    if (i % 50 == 0) {
      const double whole = utrapeze::lane_steps(preferred).one_sum(q, fq, 0.0, 0.0);
      ASSERT_EQ(bits_of(expected), bits_of(whole)) << std::hexfloat << q;
    }
  }
}

// Starts nearer 0, where the sums do not meet, and two arguments whose sums
// do not meet at the first start (found by deep_tail_fallbacks): the deeper
// start or the whole walk gives the result, with the plain walk's bits and
// flags.
TEST(DeepTail, FallbacksKeepThePlainWalksBits) {
  const struct {
    double q;
    utrapeze::DeepTailStarts starts;
    DeepTailOutcome outcome;
  } cases[] = {{-20.0, {5.0, kDeeper}, DeepTailOutcome::kDeeperStart},
               {-38.6, {2.0, kDeeper}, DeepTailOutcome::kDeeperStart},
               {-7.0, {2.0, 4.0}, DeepTailOutcome::kFullWalk},
               {-38.0, {1.0, 3.0}, DeepTailOutcome::kFullWalk},
               {-4.5, {2.0, 5.0}, DeepTailOutcome::kFullWalk},
               {-30.522671232692023, utrapeze::kDeepTailStarts, DeepTailOutcome::kDeeperStart},
               {-11.004763514575966, utrapeze::kDeepTailStarts, DeepTailOutcome::kFullWalk}};
  for (const auto &c : cases) {
    const Call plain = call_fnorm(WalkPath::kPlainScalar, c.q, kProbeMxcsr);
    for (WalkPath path : utrapeze::cpu_lane_paths()) {
      DeepTailOutcome outcome = DeepTailOutcome::kFirstStart;
      const Call late = oracles::under_mxcsr_with_flags(kProbeMxcsr, [&] {
        return 0.5 - utrapeze::walk_deep_tail(utrapeze::lane_steps(path), c.q,
                                              utrapeze::density(c.q), 0.0, c.starts, &outcome);
      });
      EXPECT_EQ(outcome, c.outcome) << c.q << ", path " << static_cast<int>(path);
      EXPECT_EQ(bits_of(late.result), bits_of(plain.result))
          << c.q << ", path " << static_cast<int>(path);
      EXPECT_EQ(late.flags, plain.flags) << c.q << ", path " << static_cast<int>(path);
    }
  }
}

// The lane walk with two sums adds each trapezoid to both as the walk with
// one adds it to its sum: started equal, both end on the one sum's bits,
// also where the walk ends early once the sum has settled.
TEST(DeepTail, TwoSumsStartedEqualEndOnTheOneSumWalk) {
  const double intervals[][2] = {{0.0, 8.0},  {-3.0, 2.5},    {1.0, 1.00001},
                                 {7.0, 40.0}, {-38.6, -37.0}, {-0.3, 1e-3}};
  for (WalkPath path : utrapeze::cpu_lane_paths()) {
    const utrapeze::LaneSteps steps = utrapeze::lane_steps(path);
    for (const auto &interval : intervals) {
      for (double start : {0.0, 0.25}) {
        const double a = interval[0];
        const double b = interval[1];
        const double one = steps.one_sum(a, utrapeze::density(a), start, b);
        const utrapeze::SumPair two =
            steps.two_sums(a, utrapeze::density(a), {utrapeze::SumLanes{start, start}}, b);
        EXPECT_EQ(bits_of(two.low()), bits_of(one))
            << a << " .. " << b << ", path " << static_cast<int>(path);
        EXPECT_EQ(bits_of(two.high()), bits_of(one))
            << a << " .. " << b << ", path " << static_cast<int>(path);
      }
    }
  }
}

TEST(DeepTail, AppliesOnlyToWalksFromBelowTheFirstStartToZeroOrBeyond) {
  EXPECT_TRUE(utrapeze::deep_tail_applies(below(-kFirst), 0.0, 0.0));
  EXPECT_TRUE(utrapeze::deep_tail_applies(-38.6, 0.0, 1.5));
  EXPECT_FALSE(utrapeze::deep_tail_applies(-kFirst, 0.0, 0.0));
  EXPECT_FALSE(utrapeze::deep_tail_applies(-20.0, 1e-30, 0.0));
  EXPECT_FALSE(utrapeze::deep_tail_applies(-20.0, 0.0, -1e-300));
}

} // namespace
