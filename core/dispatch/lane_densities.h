#pragma once
// The densities of each walk path's lane code, for the tests that compare
// them with the scalar density.

#include <cstdint>

#include "core/dispatch/walk_paths.h"

namespace utrapeze {

// The densities of count finite abscissae x[i] into f[i], by the path's lane
// code (plain: the scalar density). Requires cpu_runs(path) and the fast
// paths' MXCSR rule.
void lane_densities(WalkPath path, const double *x, double *f, std::int64_t count);

#define UTRAPEZE_DECLARE_LANE_DENSITIES(id, name, needs, ...)                                      \
  void lane_densities_##name(const double *x, double *f, std::int64_t count);
UTRAPEZE_EVERY_LANE_WALK_PATH(UTRAPEZE_DECLARE_LANE_DENSITIES, UTRAPEZE_DECLARE_LANE_DENSITIES)
#undef UTRAPEZE_DECLARE_LANE_DENSITIES

} // namespace utrapeze
