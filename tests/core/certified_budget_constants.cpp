// Prints the constants of the certified steps that their error budget is
// checked against (check_certified_budget.py), as exact hex floats, so the
// checker reads them from the code and nothing is typed twice.
#include <cstdio>

#include "core/certified/certified_budget.h"
#include "core/certified/double_double.h" // the pair of ln 2 the anchors' exponential reduces by
#include "core/scalar/density.h"
#include "core/scalar/integration_step.h"

namespace {

void print(const char *role, double value) {
  std::printf("%s = %a\n", role, value);
}

} // namespace

int main() {
  using namespace utrapeze::certified;
  print("c2", kExpm1C2);
  print("c3", kExpm1C3);
  print("c4", kExpm1C4);
  print("c5", kExpm1C5);
  print("c6", kExpm1C6);
  print("degree", kExpm1Degree);
  print("xmax", kFarthestAbscissa);
  print("xmin", kNearestAbscissa);
  print("block_steps", kBlockSteps);
  print("anchor_step", kAnchorStep);
  print("eps", utrapeze::kIntegrationStep);
  print("factor", utrapeze::kDensityFactor);
  print("ybound", kLargestY);
  print("approximation_bound", kApproximationError);
  print("anchor_bound", kAnchorError);
  print("chain_limit", kChainBlocks);
  print("delta", kDelta);
  print("half_margin", kHalfLessMargin);
  print("w_factor", kLargestWFactor);
  print("largest_w", kLargestW);
  print("ln2_high", utrapeze::lanes::kLn2Pair.high);
  print("ln2_low", utrapeze::lanes::kLn2Pair.low);
  return 0;
}
