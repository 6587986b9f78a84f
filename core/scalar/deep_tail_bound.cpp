#include "core/scalar/deep_tail_bound.h"

#include <bit>
#include <cstdint>

#include "core/scalar/density.h"
#include "core/scalar/integration_step.h"
#include "core/scalar/zero_stretch.h"

namespace utrapeze {

double deep_tail_start(double x, double start) {
  // The walk's last abscissa below -start (the target is the next double
  // below -start), then its next step.
  const double below_start = std::bit_cast<double>(std::bit_cast<std::uint64_t>(-start) + 1);
  return skip_zero_stretch(x, below_start) + kIntegrationStep;
}

// Why the plain walk's sum S at x_m is at most U. Let x_0 < x_1 < ... < x_m
// be the walk's abscissae from x_0 >= -kZeroDensityBound - eps, x_(m+1) =
// x_m + eps rounded (< -1), f_k the computed densities, phi the exact one,
// t = -x_(m+1) and u = 2^-53.
// - f_k lies within a relative 1e-13 of phi(x_k) while normal (density.h)
//   and within 2^-1073 more where subnormal; phi rises along the walk, so
//   f_k + f_(k+1) <= 2 (1 + 1e-13) phi(x_(k+1)) + 2^-1072.
// - The trapezoid ((f_k + f_(k+1)) * eps) * 0.5 rounds twice upwards at most
//   (a relative u each, or 2^-1075 absolutely where subnormal; the halving
//   is exact for normal values): T_k <= (1 + u)^2 (1 + 1e-13) eps
//   phi(x_(k+1)) + 2^-1070.
// - The steps d_k = x_(k+1) - x_k are eps rounded to the grid of a binade of
//   |x| < 64 (ulp <= 2^-47), so eps / d_k < 1 + 4e-10; and phi rising,
//   phi(x_k) d_k <= the integral of phi over [x_k, x_(k+1)]. Summed for
//   k = 1 ... m: the sum of eps phi(x_k) is below (1 + 4e-10) times the
//   integral of phi up to x_(m+1), which is below phi(t)/t (Mills' ratio,
//   t > 0).
// - The walk's n < 4e6 additions round upwards by a relative u at most
//   each (2^-1075 absolutely while the sum is subnormal).
// Together S <= (1 + u)^n (1 + u)^2 (1 + 1e-13) (1 + 4e-10) phi(t)/t +
// 2^-1040 < (1 + 1e-9) phi(t)/t + 2^-1040. With phi(t) <= (1 + 1e-13)
// density(t), and density(t)/t > 1e-90 for t <= 20, that is below
// 1.5 density(t)/t; U, twice the rounded quotient and one ulp more, is at
// least 2 (1 - u) density(t)/t.
double deep_tail_bound(double x_m) {
  const double t = -(x_m + kIntegrationStep);
  const double quotient = density(t) / t;
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(2.0 * quotient) + 1);
}

} // namespace utrapeze
