#pragma once
// When the walk may end early, walking up beyond 1: once a full step's
// trapezoid leaves the sum unchanged, no later trapezoid can change it.
//
// Why: for abscissae x >= 1 the ratio of the density one step on to the
// density at x is exp(-1e-5 x - 5e-11) <= exp(-1e-5 - 5e-11) < 1 - 1e-5 + 5e-11,
// so each step lowers the density by a relative 1e-5 - 5e-11 or more, far
// more than the relative error of its evaluation (below 1e-13 while it is a
// normal number, density.h): the trapezoids of later full steps are no
// larger (rounding is monotonic), and the shortened last step, whose width
// exceeds the step by less than 1e-9 of it, is still smaller than the full
// step before it. Trapezoids of subnormal densities are below 2^-1000, less
// than half an ulp of any sum >= 2^-900. Adding a value no larger than one
// that left the sum unchanged leaves it unchanged.

#include "core/scalar/signalling_compare.h"

namespace utrapeze {

inline constexpr double kSettleAbscissa = 1.0;
inline constexpr double kSettleSum = 0x1p-900;

// x: the start of a full step; before/after: the sum before and after its trapezoid.
[[gnu::always_inline]] inline bool sum_settled(double x, double before, double after) {
  return equal(after, before) && !less(x, kSettleAbscissa) && !less(before, kSettleSum);
}

} // namespace utrapeze
