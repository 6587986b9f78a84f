#pragma once
// The late start of a walk that begins deep in the left tail (deep_tail.h):
// the abscissa where it starts, and a bound on the sum that the plain walk
// has reached there.

namespace utrapeze {

// The first abscissa at or above -start of the walk from x: the plain walk's
// own abscissae, found in closed form over each binade (zero_stretch.h).
// Requires -kZeroDensityBound - eps < x < -start, 1 <= start <= 20.
double deep_tail_start(double x, double start);

// U >= the sum that the plain walk from any abscissa at or above
// -kZeroDensityBound - eps, with the sum 0 there, has reached when it arrives
// at x_m = deep_tail_start(...). Requires the same of x_m's start.
double deep_tail_bound(double x_m);

} // namespace utrapeze
