// The certified steps' approximation as the lanes evaluate it (halved
// abscissae, the anchor's pair scaled by 1/u last) against the formulas of
// the error budget (certified_budget.h) written out one scalar operation
// after the other, bit for bit, on each certified path's operations: the
// proofs follow those formulas, so the lanes' values must be theirs.

#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>

#include "core/certified/certified_lanes.h"
#include "core/dispatch/cpu_features.h"
#if defined(__aarch64__)
#include "core/lanes/ops_neon_fma.h"
#else
#include "core/lanes/ops_avx2_fma.h"
#include "core/lanes/ops_avx512_dq.h"
#include "core/lanes/ops_avx512_emulated.h"
#endif
#include "core/scalar/density.h"
#include "core/scalar/integration_step.h"

namespace {

using namespace utrapeze::lanes;
using namespace utrapeze::lanes::certified_steps;

// The budget's anchor pair (Ah, Al), h_A and W for the sum's 1/u, from the
// anchor x_A and its chain value G (which holds F RN(eps * 0.5)).
struct BudgetAnchor {
  double high, low, half_square, largest_w;
};

BudgetAnchor budget_anchor(double x, const DoubleDouble &g, double inverse_ulp) {
  const double square = x * x;
  const double half_error = __builtin_fma(x, x, -square) * 0.5; // e_A / 2
  const DoubleDouble at_anchor = fast_two_sum(g.high, g.low + g.high * half_error);
  const DoubleDouble scaled = {at_anchor.high * inverse_ulp, at_anchor.low * inverse_ulp};
  return {scaled.high, scaled.low, square * 0.5, (2.0 * scaled.high) * kLargestWFactor};
}

// v_j of the budget, operation by operation.
double budget_density(double x, const BudgetAnchor &a) {
  const double q = x * x;
  const double y = __builtin_fma(q, -0.5, a.half_square);
  const double y2 = y * y;
  const double l = __builtin_fma(y, kExpm1C3, kExpm1C2);
  double h = __builtin_fma(y, kExpm1C5, kExpm1C4);
  h = __builtin_fma(y2, kExpm1C6, h);
  const double p = __builtin_fma(y2, h, l);
  const double polynomial = __builtin_fma(y2, p, y);
  const double g = __builtin_fma(a.high, polynomial, a.low);
  return a.high + g;
}

std::uint64_t bits(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

// Blocks along runs from -9.5, -5, -1.5 and -0.01, sums in three binades:
// the anchor's pair and every lane's v against the budget's, at steps all
// over each block.
template <class Ops> void expect_budget_values(utrapeze::WalkPath path) {
  if (!utrapeze::cpu_runs(path)) {
    GTEST_SKIP() << "this CPU or system does not run the path";
  }
  using D = LaneVector<Ops>;
  constexpr int N = kLanes<Ops>;
  long compared = 0;
  Ops::run([&] {
    std::mt19937_64 random(20270102);
    for (const double start : {-9.5, -5.0, -1.5, -0.01}) {
      const utrapeze::ConstantRun run = utrapeze::constant_run(start, 0.0);
      const double width = static_cast<double>(kBlockSteps) * run.increment;
      RunAnchors<Ops> anchors;
      anchors.start(start + static_cast<double>(kAnchorStep) * run.increment, width);
      double block_start = start;
      for (int block = 0; block < 40; ++block, block_start += width) {
        const AnchorValue value = anchors.next();
        for (const int exponent : {1023 - 3, 1023 - 20, 1023 - 40}) {
          const double inverse_ulp = power_of_two(1075 - exponent);
          const BlockAnchor<Ops> lanes = block_anchor<Ops>(value, inverse_ulp);
          const BudgetAnchor budget =
              budget_anchor(anchors.anchor(), anchors.scaled(), inverse_ulp);
          ASSERT_EQ(bits(lanes.high[0]), bits(budget.high));
          ASSERT_EQ(bits(lanes.low[0]), bits(budget.low));
          ASSERT_EQ(bits(lanes.largest_w), bits(budget.largest_w));
          ASSERT_EQ(bits(lanes.quarter_square[0] * 2.0), bits(budget.half_square));
          std::uniform_int_distribution<int> step(0, kBlockSteps);
          for (int round = 0; round < 8; ++round) {
            D half_x;
            double x[N];
            for (int l = 0; l < N; ++l) {
              x[l] = block_start + static_cast<double>(step(random)) * run.increment;
              half_x[l] = x[l] * 0.5;
            }
            D v;
            approximate_densities<Ops, 1>(&half_x, lanes, &v);
            for (int l = 0; l < N; ++l) {
              ASSERT_EQ(bits(v[l]), bits(budget_density(x[l], budget)))
                  << "x = " << x[l] << ", block " << block << ", exponent " << exponent;
              ++compared;
            }
          }
        }
      }
    }
  });
  EXPECT_EQ(compared, 4 * 40 * 3 * 8 * N);
}

#if defined(__aarch64__)
TEST(CertifiedEvaluation, TwoNeonLanesGiveTheBudgetsValues) {
  expect_budget_values<NeonFmaOps>(utrapeze::WalkPath::kNeonCertified);
}
#else
TEST(CertifiedEvaluation, EightLanesGiveTheBudgetsValues) {
  expect_budget_values<Avx512DqOps>(utrapeze::WalkPath::kAvx512Certified);
}

TEST(CertifiedEvaluation, FourLanesGiveTheBudgetsValues) {
  expect_budget_values<Avx2FmaOps>(utrapeze::WalkPath::kAvx2Certified);
}

TEST(CertifiedEvaluation, EmulatedEightLanesGiveTheBudgetsValues) {
  expect_budget_values<Avx512EmulatedOps>(utrapeze::WalkPath::kAvx512CertifiedEmulated);
}
#endif

} // namespace
