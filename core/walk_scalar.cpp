#include "core/density.h"
#include "core/signalling_compare.h"
#include "core/walk.h"

namespace utrapeze {

double walk_steps_scalar(double x, double fx, double b, double eps) {
  double surface = 0.0;
  while (less(x, b)) {
    if (!less(x, kZeroDensityBound)) {
      break; // the rest of the walk adds +0 trapezoids
    }
    double x_next = x + eps;
    double width = eps;
    if (greater(x_next, b)) {
      x_next = b;
      width = b - x;
    }
    const double fx_next = density(x_next);
    surface = surface + ((fx + fx_next) * width) * 0.5;
    x = x_next;
    fx = fx_next;
  }
  return surface;
}

} // namespace utrapeze
