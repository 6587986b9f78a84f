#include "core/scalar/walk_scalar.h"

#include "core/scalar/walk_step.h"

namespace utrapeze {

// The plain walk: every step, no early end, so that its result does not
// depend on the exception masks (the early end's argument needs the
// underflow-masked, round-to-nearest state of the fast paths).
double walk_steps_scalar(double x, double fx, double surface, double b) {
  WalkState s{x, fx, surface};
  while (less(s.x, b) && less(s.x, kZeroDensityBound)) {
    single_step(s, b, false);
  }
  return s.surface;
}

} // namespace utrapeze
