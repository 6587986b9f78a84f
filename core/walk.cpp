#include "core/walk.h"

#include "core/density.h"
#include "core/signalling_compare.h"
#include "core/zero_stretch.h"

namespace utrapeze {

double walk(double x, double fx, double b, double eps) {
  if (less_equal(b, -kZeroDensityBound)) {
    return 0.0; // every abscissa of the walk has density +0
  }
  if (less_equal(x, -kZeroDensityBound)) {
    // fx is +0 here and stays the density of the abscissa reached.
    x = skip_zero_stretch(x, eps, -kZeroDensityBound);
  }
  return walk_steps_scalar(x, fx, b, eps);
}

} // namespace utrapeze
