#pragma once
// The underflow and denormal-operand flags that the steps skipped by the
// walk's early end (settled_sum.h) would have raised: walking up far enough,
// the trapezoids turn subnormal.

namespace utrapeze {

// Walks ending at or below this abscissa compute only normal values.
inline constexpr double kSettledNormalEnd = 36.5;
// Found by bisection over the doubles (the core's tests repeat it): with
// b(x) = (density(x) + density(x + eps)) * eps, the doubled trapezoid of the
// full step from x, which falls with x, b(x) >= 2^-1021 below this abscissa
// and b(x) < 2^-1021 from it on.
inline constexpr double kSettledDenormalLimit = 0x1.2a77eeea2ea15p+5; // 37.308561162517584

// Raises in MXCSR the underflow and denormal-operand flags that the plain
// walk raises from x, where the walk settled,
// up to b, and nothing else but precision. Requires x >= 1 on that walk's
// grid of abscissae, underflow and
// denormal-operand masked, round to nearest.
void raise_settled_flags(double x, double b);

} // namespace utrapeze
