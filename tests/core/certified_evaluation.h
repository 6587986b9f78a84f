#pragma once
// The certified steps' approximation as the lanes evaluate it (halved
// abscissae, the anchor's pair scaled by 1/u last) against the formulas of
// the error budget (certified_budget.h) written out one scalar operation
// after the other, bit for bit: the proofs follow those formulas, so the
// lanes' values must be theirs. Included by one test file per certified
// path, after the path's lane shape and certified_lanes.h.

#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>

#include "core/dispatch/cpu_features.h"
#include "core/dispatch/walk.h"
#include "core/scalar/density.h"

namespace certified_evaluation {
// Each including file has its own lane shape: nothing here is shared.
namespace {

using namespace utrapeze::lanes;

// The budget's anchor pair (Ah, Al) and W for the sum's 1/u, with C =
// RN(eps * 0.5) / u taken as one factor.
struct BudgetAnchor {
  double high, low, quarter_square, largest_w;
};

UTRAPEZE_LANES_TARGET inline BudgetAnchor budget_anchor(const GaussianChain &chain,
                                                        double inverse_ulp) {
  const double x = chain.anchor;
  const double square = x * x;
  const double square_error = __builtin_fma(x, x, -square);
  const DoubleDouble at_anchor = chain.gaussian + chain.gaussian * (0.5 * square_error);
  const double scale = (utrapeze::kIntegrationStep * 0.5) * inverse_ulp;
  const DoubleDouble scaled = (at_anchor * utrapeze::kDensityFactor) * scale;
  return {scaled.high, scaled.low, square * 0.25, (2.0 * scaled.high) * kLargestWFactor};
}

// v_j of the budget, operation by operation.
UTRAPEZE_LANES_TARGET inline double budget_density(double x, double high, double low,
                                                   double half_square) {
  const double q = x * x;
  const double y = __builtin_fma(q, -0.5, half_square);
  const double y2 = y * y;
  const double l = __builtin_fma(y, kExpm1C3, kExpm1C2);
  double h = __builtin_fma(y, kExpm1C5, kExpm1C4);
  h = __builtin_fma(y2, kExpm1C6, h);
  const double p = __builtin_fma(y2, h, l);
  const double polynomial = __builtin_fma(y2, p, y);
  const double g = __builtin_fma(high, polynomial, low);
  return high + g;
}

// Blocks along runs near -9.5, -5, -1.5 and -0.01 and sums in three binades:
// every lane's v against the budget's for steps all over the block.
UTRAPEZE_LANES_TARGET inline void expect_budget_values(utrapeze::WalkPath path) {
  if (!utrapeze::cpu_runs(path)) {
    GTEST_SKIP() << "this CPU or system does not run the path";
  }
  std::mt19937_64 random(20270102);
  long compared = 0;
  for (const double start : {-9.5, -5.0, -1.5, -0.01}) {
    const utrapeze::ConstantRun run =
        utrapeze::constant_run(start, 0.0, utrapeze::kIntegrationStep);
    const double width = static_cast<double>(kBlockSteps) * run.increment;
    GaussianChain chain;
    chain.start(start + static_cast<double>(kAnchorStep) * run.increment, width);
    double block_start = start;
    for (int block = 0; block < 40; ++block, block_start += width) {
      if (block > 0) {
        chain.next();
      }
      for (const int exponent : {1023 - 3, 1023 - 20, 1023 - 40}) {
        const double inverse_ulp = power_of_two(1075 - exponent);
        const BlockAnchor lanes =
            block_anchor(anchor_value(chain, utrapeze::kIntegrationStep), inverse_ulp);
        const BudgetAnchor budget = budget_anchor(chain, inverse_ulp);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(lanes.high[0]),
                  std::bit_cast<std::uint64_t>(budget.high));
        ASSERT_EQ(std::bit_cast<std::uint64_t>(lanes.low[0]),
                  std::bit_cast<std::uint64_t>(budget.low));
        ASSERT_EQ(std::bit_cast<std::uint64_t>(lanes.largest_w),
                  std::bit_cast<std::uint64_t>(budget.largest_w));
        ASSERT_EQ(std::bit_cast<std::uint64_t>(lanes.quarter_square[0]),
                  std::bit_cast<std::uint64_t>(budget.quarter_square));
        // Steps 0 ... kBlockSteps of the block, N at a time, some at random.
        std::uniform_int_distribution<int> step(0, kBlockSteps);
        D half_x;
        double x[N];
        for (int round = 0; round < 8; ++round) {
          for (int l = 0; l < N; ++l) {
            x[l] = block_start + static_cast<double>(step(random)) * run.increment;
            half_x[l] = x[l] * 0.5;
          }
          D v;
          approximate_densities<1>(&half_x, lanes, &v);
          for (int l = 0; l < N; ++l) {
            const double expected =
                budget_density(x[l], budget.high, budget.low, budget.quarter_square * 2.0);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(v[l]), std::bit_cast<std::uint64_t>(expected))
                << "x = " << x[l] << ", block " << block << ", exponent " << exponent;
            ++compared;
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 0);
}

} // namespace
} // namespace certified_evaluation
