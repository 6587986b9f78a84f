// The eight-lane certified path's approximation against the budget's
// formulas, bit for bit (certified_evaluation.h).
#include "core/certified/lanes_avx512_certified.h"
// After the path's lane shape:
#include "core/certified/certified_lanes.h"
#include "tests/core/certified_evaluation.h"

TEST(CertifiedEvaluation, EightLanesGiveTheBudgetsValues) {
  certified_evaluation::expect_budget_values(utrapeze::WalkPath::kAvx512Certified);
}
