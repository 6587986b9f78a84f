#include "core/scalar/constant_run.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "core/scalar/density.h"
#include "oracles/bits.h"

namespace {

constexpr double kEpsilon = 1e-05;

// The run's promise against the additions themselves: for j = 1 .. steps the
// j-th sum x + eps + ... + eps is x + j*increment, and its step is full
// (it does not pass b).
void expect_run_holds(double x, double b) {
  const utrapeze::ConstantRun run = utrapeze::constant_run(x, b);
  ASSERT_GE(run.steps, 0);
  double walked = x;
  for (std::int64_t j = 1; j <= run.steps; ++j) {
    walked = walked + kEpsilon;
    const double claimed = x + static_cast<double>(j) * run.increment;
    ASSERT_EQ(bits_of(walked), bits_of(claimed)) << std::hexfloat << "x = " << x << ", j = " << j;
    ASSERT_LE(walked, b) << std::hexfloat << x;
  }
}

TEST(ConstantRun, AbscissaeAreExactMultiplesOfTheIncrement) {
  std::vector<double> starts;
  for (int e = -18; e <= 5; ++e) {
    const double edge = std::ldexp(1.0, e);
    for (double x : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 2.0 * edge),
                     edge * 1.999, edge * 1.5 + 3e-7, edge - 0.7 * kEpsilon}) {
      starts.push_back(x);
      starts.push_back(-x);
    }
  }
  for (double x : starts) {
    for (double b : {0.0, 1.0, 8.0, 1e300}) {
      if (x < b) {
        expect_run_holds(x, b);
      }
    }
    expect_run_holds(x, x + 100.5 * kEpsilon); // ends near b
  }
}

TEST(ConstantRun, RunsAreLongInsideABinadeAndAbsentWhereTheyCannotBe) {
  // Most of the binade [2, 4) is one run.
  EXPECT_GT(utrapeze::constant_run(2.0, 8.0).steps, 199'000);
  EXPECT_GT(utrapeze::constant_run(-3.999, 0.0).steps, 199'000);
  // Zero, and the binade [2^-16, 2^-15) where x + eps can be a tie.
  EXPECT_EQ(utrapeze::constant_run(0.0, 1.0).steps, 0);
  EXPECT_EQ(utrapeze::constant_run(std::ldexp(1.0, -16), 1.0).steps, 0);
  EXPECT_EQ(utrapeze::constant_run(-std::ldexp(1.3, -16), 0.0).steps, 0);
  // A run going up stops at the bound from where on the densities are +0.
  const utrapeze::ConstantRun up = utrapeze::constant_run(36.0, 1e300);
  EXPECT_GT(up.steps, 0);
  EXPECT_LE(36.0 + static_cast<double>(up.steps) * up.increment,
            utrapeze::kZeroDensityBound + up.increment);
}

// Going up, a run stops with the step that reaches the zero-density bound:
// each of its steps starts below the bound and the last one ends at or beyond
// it. (Below 64 the binade of the bound, [32, 64), cannot end the run first.)
TEST(ConstantRun, ARunGoingUpEndsWithTheStepThatReachesTheZeroDensityBound) {
  std::mt19937_64 random(38625);
  std::uniform_real_distribution<double> start(32.0, utrapeze::kZeroDensityBound);
  int runs = 0;
  for (int i = 0; i < 20000; ++i) {
    const double x = start(random);
    const utrapeze::ConstantRun run = utrapeze::constant_run(x, 1e300);
    if (run.steps == 0)
      continue;
    ++runs;
    const double last_start = x + static_cast<double>(run.steps - 1) * run.increment;
    const double last_end = x + static_cast<double>(run.steps) * run.increment;
    ASSERT_LT(last_start, utrapeze::kZeroDensityBound) << std::hexfloat << x;
    ASSERT_GE(last_end, utrapeze::kZeroDensityBound) << std::hexfloat << x;
  }
  EXPECT_GT(runs, 19000);
}

} // namespace
