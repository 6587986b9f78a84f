#include "core/scalar/deep_tail_flags.h"

#include "core/scalar/exponential.h"
#include "core/scalar/integration_step.h"
#include "core/scalar/signalling_compare.h"
#include "core/scalar/walk_step.h"

namespace utrapeze {

// Which flags the plain walk from x raises there. Each step computes the
// density f' at its end, a = f + f', b = a * eps, T = b * 0.5 and sum + T.
// Along the walk every one of these rises (so does the computed density:
// one ulp of the abscissa moves it by a relative 2.6e-13 or more out there,
// far above the exponential's error), so the first step decides.
// - Denormal operand: where the first b is below 2^-1021, a subnormal T,
//   b or a is an operand of the step's next operation, or, with densities
//   still +0, of a later step, which passes the subnormal densities between
//   38.58 and 37.62. Otherwise every value from there on is normal.
// - Underflow (a tiny result that is inexact): a tiny b, or a tiny density,
//   which gives a tiny b, is never exact: eps and kDensityFactor have odd
//   53-bit significands, so the exact product of either with a nonzero
//   double has 53 significant bits or more, more than a tiny double holds;
//   a density that is +0 comes from the exponential's underflow. So the
//   flag is raised where the first b is below 2^-1022. From there to
//   kDenormalLimit the densities and b are normal, T = b * 0.5 is subnormal
//   while b < 2^-1021, and it is inexact only where b's last bit is 1:
//   those steps (fewer than 1 900) are taken as the plain walk takes them.
void raise_skipped_flags(double x, double fx) {
  if (less_equal(x, kUnderflowLimit)) {
    // Halving the least subnormal: a denormal operand, a tiny inexact result.
    opaque(opaque(0x1p-1074) * 0.5);
    return;
  }
  if (!less_equal(x, kDenormalLimit)) {
    return;
  }
  // The sum is kept, so that every trapezoid and addition is computed.
  WalkState s{x, fx, 0.0};
  for (;;) {
    const double f = s.fx;
    single_step(s, 0.0, false);
    if (!less((f + s.fx) * kIntegrationStep, 0x1p-1021)) {
      opaque(s.surface);
      return;
    }
  }
}

} // namespace utrapeze
