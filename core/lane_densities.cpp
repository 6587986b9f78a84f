#include "core/density.h"
#include "core/walk.h"

namespace utrapeze {

void lane_densities(WalkPath path, const double *x, double *f, std::int64_t count) {
  switch (path) {
  case WalkPath::kPlainScalar:
    for (std::int64_t i = 0; i < count; ++i) {
      f[i] = density(x[i]);
    }
    return;
  case WalkPath::kSse2:
    return lane_densities_sse2(x, f, count);
  case WalkPath::kAvx2:
    return lane_densities_avx2(x, f, count);
  case WalkPath::kAvx512:
    return lane_densities_avx512(x, f, count);
  }
}

} // namespace utrapeze
