#include "core/scalar/settled_flags.h"

#include <bit>
#include <cstdint>

#include "core/scalar/constant_run.h"
#include "core/scalar/density.h"
#include "core/scalar/integration_step.h"
#include "core/scalar/signalling_compare.h"
#include "core/scalar/walk_step.h"

namespace utrapeze {
namespace {

// The last abscissa of the walk's grid from x that is <= target, with no
// density evaluated: a run of full steps adds its increment exactly
// (constant_run.h), and the steps between runs are single additions, as the
// walk takes them; x itself where it is above target.
double last_abscissa_at_or_below(double x, double target) {
  while (less(x, target)) {
    const ConstantRun run = constant_run(x, target);
    if (run.steps > 0) {
      x = x + static_cast<double>(run.steps) * run.increment;
      continue;
    }
    const double next = x + kIntegrationStep;
    if (greater(next, target)) {
      break;
    }
    x = next;
  }
  return x;
}

} // namespace

// Which flags the skipped steps raise. Each step computes the density f' at
// its end, a = f + f', b = a * width, T = b * 0.5 and sum + T, the sum
// settled, so at least 2^-900 and every sum + T normal.
// - Walks ending at or below kSettledNormalEnd: a full step's b is at least
//   b(36.5), far above 2^-1021; the shortened last step's width b_end - x_n
//   is at least one ulp of x_n (2^-47 or more below 64), so its b is at
//   least density(36.5) * 2^-47 > 2^-1010. Every value is normal.
// - Full steps starting below kSettledDenormalLimit have b >= 2^-1021, and
//   every value they compute is normal: they raise precision only, which the
//   step that settled the sum has raised.
// - From there on, b falls along the walk (as the rise of b(x) toward 0
//   that deep_tail_flags.cpp relies on, mirrored; the tests step through
//   it), so once one full step has raised both flags no later one raises
//   anything new. A full step with b < 2^-1021 has a subnormal T (b itself
//   where b is subnormal), an operand of sum + T: denormal. It raises
//   underflow where b < 2^-1022 (a tiny product of eps, never exact: eps
//   has an odd 53-bit significand) or where T = b * 0.5 is subnormal and
//   inexact, b's last bit 1. So the steps from the last abscissa at or below
//   kSettledDenormalLimit are taken as the plain walk takes them, up to the
//   first that raises both or to the walk's end (the shortened last step
//   among them); on the grid from 0 that is a handful of steps.
void raise_settled_flags(double x, double b) {
  if (!less(kSettledNormalEnd, b)) {
    return;
  }
  const double target = less(b, kSettledDenormalLimit) ? b : kSettledDenormalLimit;
  const double start = last_abscissa_at_or_below(x, target);
  // A stand-in for the settled sum: normal, so its additions raise only
  // what their trapezoids bring.
  WalkState s{start, density(start), 1.0};
  while (less(s.x, b) && less(s.x, kZeroDensityBound)) {
    const double f = s.fx;
    const bool full = !greater(s.x + kIntegrationStep, b);
    single_step(s, b, false);
    const double doubled = (f + s.fx) * kIntegrationStep;
    if (full && less(doubled, 0x1p-1021) &&
        (less(doubled, 0x1p-1022) || (std::bit_cast<std::uint64_t>(doubled) & 1) != 0)) {
      break;
    }
  }
  opaque(s.surface);
}

} // namespace utrapeze
