#include "core/dispatch/lane_densities.h"

#include "core/scalar/density.h"

namespace utrapeze {

void lane_densities(WalkPath path, const double *x, double *f, std::int64_t count) {
  switch (path) {
  case WalkPath::kPlainScalar:
    for (std::int64_t i = 0; i < count; ++i) {
      f[i] = density(x[i]);
    }
    return;
#define UTRAPEZE_LANE_DENSITIES_CASE(id, name, needs, ...)                                         \
  case WalkPath::id:                                                                               \
    return lane_densities_##name(x, f, count);
    UTRAPEZE_EVERY_LANE_WALK_PATH(UTRAPEZE_LANE_DENSITIES_CASE, UTRAPEZE_LANE_DENSITIES_CASE)
#undef UTRAPEZE_LANE_DENSITIES_CASE
  }
}

} // namespace utrapeze
