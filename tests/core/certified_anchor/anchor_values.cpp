// The anchors of the certified steps along the longest run a walk has (|x|
// in [4, 8)) and a short one, for check_certified_anchors.py: per block, the
// anchor x_A and (Ah, Al) for the 1/u given (C = RN(eps / 2) / u), from the
// Gaussian chain as the eight-lane path computes them.
//
// usage: anchor_values INVERSE_ULP   (prints "x_A Ah Al" in hexadecimal, a block a line)

#include <cstdio>
#include <cstdlib>

#include "core/certified/lanes_avx512_certified.h"
// After the path's lane shape:
#include "core/certified/certified_lanes.h"
#include "core/dispatch/cpu_features.h"

namespace {

using namespace utrapeze::lanes;

UTRAPEZE_LANES_TARGET void print_run(double x, double inverse_ulp) {
  const utrapeze::ConstantRun run = utrapeze::constant_run(x, 0.0, utrapeze::kIntegrationStep);
  const std::int64_t blocks = run.steps / kBlockSteps;
  GaussianChain chain{};
  double start = x;
  for (std::int64_t block = 0; block < blocks; ++block) {
    if (block % kChainBlocks == 0) {
      chain.start(start + static_cast<double>(kAnchorStep) * run.increment,
                  static_cast<double>(kBlockSteps) * run.increment);
    } else {
      chain.next();
    }
    const BlockAnchor anchor =
        block_anchor(anchor_value(chain, utrapeze::kIntegrationStep), inverse_ulp);
    std::printf("%a %a %a\n", chain.anchor, anchor.high[0], anchor.low[0]);
    start = start + static_cast<double>(kBlockSteps) * run.increment;
  }
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2 || !utrapeze::cpu_runs(utrapeze::WalkPath::kAvx512Certified)) {
    return 77; // skipped: no argument, or the CPU lacks the path's instructions
  }
  const double inverse_ulp = std::strtod(argv[1], nullptr);
  print_run(-0x1.fffffffffffffp+2, inverse_ulp); // the step after -8: |x| in [4, 8)
  print_run(-0.3, inverse_ulp);
  return 0;
}
