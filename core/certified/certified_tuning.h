#pragma once
// The settings of the certified steps that the tests vary to force each of
// their branches (certified_lanes.h); the paths themselves run the defaults.

#include <cstdint>

#include "core/certified/certified_budget.h"

namespace utrapeze {

struct CertifiedTuning {
  bool certify = true; // false: an acceptance threshold of 0, every group fails the test
  std::int64_t exact_start_steps = certified::kExactStartSteps;
  // Without certify, the lanes of each group taken exactly besides those that
  // fail the block's own threshold (bit l: lane l, its steps U*l + 1 .. U*l +
  // U; every lane by default, so every step exact).
  std::uint32_t exact_lanes = ~std::uint32_t{0};
};

} // namespace utrapeze
