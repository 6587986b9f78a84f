#pragma once
// The plain walk: every step, one after the other, from x (density fx) up to
// b, for an x above -kZeroDensityBound - eps; it stops once x reaches
// kZeroDensityBound, from where on every trapezoid is +0.

namespace utrapeze {

double walk_steps_scalar(double x, double fx, double surface, double b, double eps);

} // namespace utrapeze
