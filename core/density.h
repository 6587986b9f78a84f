#pragma once
// The standard normal density as the integration evaluates it: the square
// first, then the factor -1/2, the exponential, and the normalising factor.

#include "core/exponential.h"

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
