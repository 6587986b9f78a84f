#include "core/walk.h"
#include "core/walk_step.h"

namespace utrapeze {

double walk_steps_scalar(double x, double fx, double surface, double b, double eps,
                         bool end_when_settled) {
  WalkState s{x, fx, surface};
  while (less(s.x, b) && less(s.x, kZeroDensityBound)) {
    if (single_step(s, b, eps, end_when_settled)) {
      break;
    }
  }
  return s.surface;
}

} // namespace utrapeze
