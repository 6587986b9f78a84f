// The anchors of the certified steps along the longest run a walk has (|x|
// in [4, 8)) and a short one, for check_certified_anchors.py: per block, the
// anchor x_A and (Ah, Al) for the 1/u given (C = RN(eps / 2) / u), from the Gaussian chain as
// the eight-lane paths compute them: avx512_certified, or its emulated form
// avx512_certified_emulated (the same code on AVX2 with FMA).
//
// usage: anchor_values PATH INVERSE_ULP   (prints "x_A Ah Al" in hexadecimal, a block a line)

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/certified/certified_lanes.h"
#include "core/dispatch/cpu_features.h"
#include "core/lanes/ops_avx512_dq.h"
#include "core/lanes/ops_avx512_emulated.h"

namespace {

using namespace utrapeze::lanes;
using namespace utrapeze::lanes::certified_steps;

template <class Ops> void print_run(double x, double inverse_ulp) {
  Ops::run([&] {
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
      const BlockAnchor<Ops> anchor =
          block_anchor<Ops>(anchor_value(chain, utrapeze::kIntegrationStep), inverse_ulp);
      std::printf("%a %a %a\n", chain.anchor, anchor.high[0], anchor.low[0]);
      start = start + static_cast<double>(kBlockSteps) * run.increment;
    }
  });
}

template <class Ops> int print_runs(utrapeze::WalkPath path, double inverse_ulp) {
  if (!utrapeze::cpu_runs(path)) {
    return 77; // skipped: the CPU lacks the path's instructions
  }
  print_run<Ops>(-0x1.fffffffffffffp+2, inverse_ulp); // the step after -8: |x| in [4, 8)
  print_run<Ops>(-0.3, inverse_ulp);
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    return 2;
  }
  const double inverse_ulp = std::strtod(argv[2], nullptr);
  if (std::strcmp(argv[1], "avx512_certified") == 0) {
    return print_runs<Avx512DqOps>(utrapeze::WalkPath::kAvx512Certified, inverse_ulp);
  }
  if (std::strcmp(argv[1], "avx512_certified_emulated") == 0) {
    return print_runs<Avx512EmulatedOps>(utrapeze::WalkPath::kAvx512CertifiedEmulated, inverse_ulp);
  }
  return 2;
}
