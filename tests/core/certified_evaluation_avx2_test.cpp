// The four-lane certified path's approximation against the budget's
// formulas, bit for bit (certified_evaluation.h).
#include "core/certified/lanes_avx2_certified.h"
// After the path's lane shape:
#include "core/certified/certified_lanes.h"
#include "tests/core/certified_evaluation.h"

TEST(CertifiedEvaluation, FourLanesGiveTheBudgetsValues) {
  certified_evaluation::expect_budget_values(utrapeze::WalkPath::kAvx2Certified);
}
