#pragma once
// core/scalar/, the ground floor of the core: the plain walk and what every
// path shares with it. The exponential and the density (exponential.h,
// density.h), one step exactly as the plain walk takes it (walk_step.h), the
// runs of steps with a constant increment (constant_run.h), the signalling
// comparisons and the settled sum, and the shortcuts that every lane path
// takes the same way: the closed-form crossing of the zero densities
// (zero_stretch.h), the late start deep in the left tail (deep_tail.h), and
// the flags of the steps an early end skips (settled_flags.h). Nothing here
// knows a path or an instruction set; the integration step has its own
// header (integration_step.h).
//
// The plain walk: every step, one after the other, from x (density fx) up to
// b, for an x above -kZeroDensityBound - eps; it stops once x reaches
// kZeroDensityBound, from where on every trapezoid is +0.

namespace utrapeze {

double walk_steps_scalar(double x, double fx, double surface, double b);

} // namespace utrapeze
