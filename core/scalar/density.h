#pragma once
// The standard normal density as the integration evaluates it: the square
// first, then the factor -1/2, the exponential, and the normalising factor.
//
// Accuracy, which the walk's early end relies on (settled_sum.h): while the
// result is a normal number, density(x) lies within a relative 1e-13 of
// exp(-x*x/2)/sqrt(2*pi). The rounding of x*x (relative 2^-53) moves the
// argument x*x/2 by at most 746 * 2^-53 < 8.3e-14 below the zero-density
// bound, which the exponential turns into the same relative error; its own
// error is below one ulp (exponential.h), and the factor and the product add
// two roundings. Pinned by Density.RelativeErrorBelowOneTenthOfAPicoWhileNormal.

#include "core/scalar/exponential.h"

namespace utrapeze {

// The double nearest to 1/sqrt(2*pi).
inline constexpr double kDensityFactor = 0.3989422804014327;

[[gnu::always_inline]] inline double density_of_square(double square) {
  return exponential(square * -0.5) * kDensityFactor;
}

[[gnu::always_inline]] inline double density(double x) {
  return density_of_square(x * x);
}

// From this magnitude on, (x*x)*(-0.5) lies below the exponential's underflow
// threshold, so the exponential returns +0 and the density is exactly +0.
inline constexpr double kZeroDensityBound = 38.625;

} // namespace utrapeze
