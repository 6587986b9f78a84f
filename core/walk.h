#pragma once
// The trapezoid walk of the integration, apart from its entry checks: from the
// abscissa x, whose density fx the caller has already evaluated, up to b with
// the step eps. Every version returns the sum that the plain walk (one step
// of x + eps after the other, the last step shortened to end on b, the
// trapezoids added in walk order) gives, bit for bit.

namespace utrapeze {

// Requires x < b, neither NaN, fx = density(x), eps = the integration step.
double walk(double x, double fx, double b, double eps);

// The steps themselves, one after the other, for an x that lies above
// -kZeroDensityBound - eps; stops once x reaches kZeroDensityBound, from where
// on every trapezoid is +0.
double walk_steps_scalar(double x, double fx, double b, double eps);

} // namespace utrapeze
