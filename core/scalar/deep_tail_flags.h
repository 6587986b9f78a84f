#pragma once
// The underflow and denormal-operand flags that the stretch of the walk
// skipped by a late start (deep_tail.h) would have raised.

namespace utrapeze {

// The limits of the first abscissa x of a walk with the integration step
// and the sum 0 there, found by bisection over the doubles (the core's tests
// repeat it). b(x) = (density(x) + density(x + eps)) * eps, the first
// step's trapezoid before its halving, rises with x: from kUnderflowLimit
// down it is below 2^-1022, from kDenormalLimit down below 2^-1021.
inline constexpr double kUnderflowLimit = -0x1.2a9dfe5bc506ap+5; // -37.327145306539776
inline constexpr double kDenormalLimit = -0x1.2a77f4285c039p+5;  // -37.308571162517588

// Raises in MXCSR the underflow and denormal-operand flags that the plain
// walk from x (fx = density(x), the sum 0) raises before it reaches -37,
// and nothing else but precision. Beyond -37 every value it computes is
// normal. Requires x >= -kZeroDensityBound - eps, and underflow and denormal-operand masked.
void raise_skipped_flags(double x, double fx);

} // namespace utrapeze
