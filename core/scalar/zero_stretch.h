#pragma once
// Walking up from a very negative abscissa, the density is exactly +0 until
// the abscissa passes -kZeroDensityBound, so those steps add exactly +0 to the
// sum and only the abscissa they reach matters. This finds that abscissa in
// closed form instead of one addition per step.

namespace utrapeze {

// One step of the abscissa: x + eps (eps = kIntegrationStep); when that addition cannot change x
// (|x| >= 2^37 for the step 1e-05, or x = -inf), the next double above x.
double advance_abscissa(double x);

// Applies advance_abscissa to x for as long as the step's end is <= target
// and returns the last abscissa reached (x itself when even the first step
// would end above target); the late start of deep_tail.h jumps with it too.
// Requires x <= target < 0 and |target| >= 1, x not NaN.
double skip_zero_stretch(double x, double target);

} // namespace utrapeze
