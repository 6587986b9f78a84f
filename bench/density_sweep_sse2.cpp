#define UTRAPEZE_LANES_TARGET
#define UTRAPEZE_LANES_WIDTH 2
#include "bench/density_sweep.h"
#include "bench/walk_parts.h"

std::int64_t density_sweep_sse2(double a, double b) {
  return utrapeze::lanes::density_sweep_lanes<8>(a, b, utrapeze::kIntegrationStep);
}
