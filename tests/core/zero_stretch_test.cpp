#include "core/scalar/zero_stretch.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "core/scalar/density.h"
#include "oracles/bits.h"

namespace {

constexpr double kEpsilon = 1e-05;
constexpr double kInf = std::numeric_limits<double>::infinity();

// The oracle: one step after the other. Where x + eps == x the documented
// rule takes the next double toward zero.
double plain_step(double x) {
  const double next = x + kEpsilon;
  return next == x ? std::nextafter(x, 0.0) : next;
}

double plain_skip(double x, double target, long long max_steps) {
  for (long long i = 0; i < max_steps; ++i) {
    const double next = plain_step(x);
    if (!(next <= target)) {
      return x;
    }
    x = next;
  }
  ADD_FAILURE() << "reference skip did not end";
  return x;
}

TEST(ZeroStretch, DensityIsPositiveZeroFromTheBoundOn) {
  // The square grows with |x|, so checking the bound itself covers all larger
  // magnitudes: the exponential takes its underflow branch and returns +0.
  const double bound = utrapeze::kZeroDensityBound;
  EXPECT_LT((bound * bound) * -0.5, utrapeze::exp_constants::kUnderflowThreshold);
  for (double x : {bound, -bound, 1e6, -1e154, std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(bits_of(utrapeze::density(x)), bits_of(0.0)) << x;
  }
  // Just below the bound the density is not zero everywhere.
  EXPECT_GT(utrapeze::density(38.5), 0.0);
}

TEST(ZeroStretch, StepRuleWhereTheAdditionCannotMove) {
  const double big = -std::ldexp(1.0, 40);
  EXPECT_EQ(utrapeze::advance_abscissa(big), std::nextafter(big, 0.0));
  EXPECT_EQ(utrapeze::advance_abscissa(-kInf), -std::numeric_limits<double>::max());
  EXPECT_EQ(utrapeze::advance_abscissa(-40.0), -40.0 + kEpsilon);
  // -2^37 still moves by the addition (to the next double below 2^37 in magnitude).
  const double edge = -std::ldexp(1.0, 37);
  EXPECT_EQ(utrapeze::advance_abscissa(edge), edge + kEpsilon);
  EXPECT_NE(edge + kEpsilon, edge);
}

// The closed form against the plain steps, across the lower edge of each
// binade of the abscissa from 2^6 to 2^60, from a little above to a little
// below the edge, and at the bound itself.
TEST(ZeroStretch, ClosedFormMatchesPlainStepsAcrossBinadeEdges) {
  const double offsets[][2] = {{0.0, 0.0}, {1.0, 1.0}, {3.7, 0.2}, {0.01, 5.3}, {40.0, 40.0}};
  for (int e = 6; e <= 60; ++e) {
    const double edge = std::ldexp(1.0, e);
    const double above = std::max(kEpsilon, std::ldexp(1.0, e - 52));
    const double below = std::max(kEpsilon, std::ldexp(1.0, e - 53));
    for (const auto &offset : offsets) {
      for (int ulps : {-1, 0, 1}) {
        double start = -(edge + offset[0] * 1000.0 * above);
        if (ulps != 0) {
          start = std::nextafter(start, ulps < 0 ? -kInf : 0.0);
        }
        const double target = -(edge - offset[1] * 1000.0 * below);
        if (!(start <= target)) {
          continue;
        }
        const double expected = plain_skip(start, target, 1'000'000);
        const double got = utrapeze::skip_zero_stretch(start, target);
        ASSERT_EQ(bits_of(got), bits_of(expected))
            << std::hexfloat << "from " << start << " to " << target;
      }
    }
  }
}

TEST(ZeroStretch, ClosedFormMatchesPlainStepsToTheBound) {
  const double target = -utrapeze::kZeroDensityBound;
  for (double start : {-38.625, -38.62500001, -38.7, -39.0, -40.0, -40.123456789, -63.99999, -64.0,
                       -64.00001, -70.5, -130.0}) {
    const double expected = plain_skip(start, target, 20'000'000);
    const double got = utrapeze::skip_zero_stretch(start, target);
    EXPECT_EQ(bits_of(got), bits_of(expected)) << std::hexfloat << start;
    EXPECT_LE(got, target);
    EXPECT_GT(plain_step(got), target);
  }
}

TEST(ZeroStretch, EndsForEveryNegativeStart) {
  const double target = -utrapeze::kZeroDensityBound;
  for (double start : {-1e6, -1e100, -std::numeric_limits<double>::max(), -kInf}) {
    const double got = utrapeze::skip_zero_stretch(start, target);
    EXPECT_LE(got, target);
    EXPECT_GT(plain_step(got), target);
  }
  // Every start below -2^37 passes through -2^37 and so lands where -2^37 does.
  const double edge = -std::ldexp(1.0, 37);
  const double from_edge = utrapeze::skip_zero_stretch(edge, target);
  for (double start : {std::nextafter(edge, -kInf), -1e100, -kInf}) {
    EXPECT_EQ(bits_of(utrapeze::skip_zero_stretch(start, target)), bits_of(from_edge));
  }
}

} // namespace
