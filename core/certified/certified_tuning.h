#pragma once
// The settings of the certified steps that the tests vary to force each of
// their branches (certified_lanes.h); the paths themselves run the defaults.

#include <cstdint>

#include "core/certified/certified_budget.h"

namespace utrapeze {

struct CertifiedTuning {
  bool certify = true; // false: an acceptance threshold of 0, every group exact
  std::int64_t exact_start_steps = certified::kExactStartSteps;
};

} // namespace utrapeze
