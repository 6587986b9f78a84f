#define UTRAPEZE_LANES_TARGET __attribute__((target("avx2")))
#define UTRAPEZE_LANES_WIDTH 4
#include "bench/density_sweep.h"
#include "bench/walk_parts.h"

UTRAPEZE_LANES_TARGET std::int64_t density_sweep_avx2(double a, double b) {
  return utrapeze::lanes::density_sweep_lanes<6>(a, b, utrapeze::kIntegrationStep);
}
