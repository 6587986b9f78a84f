#include "core/utrapeze_on_path.h"

#include "core/dispatch/walk.h"
#include "core/scalar/density.h"
#include "core/scalar/signalling_compare.h"

namespace utrapeze {

// As TRAPEZE_NORMALE, operation for operation.
double trapeze_normale_on(WalkPath path, bool checkpoints, double a, double b) {
  if (less(b, a)) {
    return 0.0;
  }
  if (!less(a, b)) {
    return 0.0;
  }
  if (checkpoints && equal(a, 0.0) && checkpoints_apply()) {
    return walk_up_from_zero_with(path, b);
  }
  const double square = opaque(a * a);
  const double fa = exponential(square * -0.5) * kDensityFactor;
  return walk_with(path, a, fa, 0.0, b);
}

// As FNORM.
double fnorm_on(WalkPath path, bool checkpoints, double q) {
  if (equal(q, 0.0)) {
    return 0.5;
  }
  if (less(q, 0.0)) {
    return 0.5 - trapeze_normale_on(path, checkpoints, q, 0.0);
  }
  return trapeze_normale_on(path, checkpoints, 0.0, q) + 0.5;
}

} // namespace utrapeze
