#pragma once
// The trapezoid walk of the integration, apart from its entry checks: from the
// abscissa x, whose density fx the caller has already evaluated, up to b with
// the step eps. Every path returns the sum that the plain walk (one step of
// x + eps after the other, the last step shortened to end on b, the
// trapezoids added in walk order) gives, bit for bit, under round to nearest.
// The plain scalar path does so whatever the exception masks, flush-to-zero
// and denormals-are-zero are. Under a directed rounding mode results can differ:
// the closed-form skip over the +0 densities below -kZeroDensityBound counts
// steps rounded to nearest, and rounding toward +infinity makes the density
// beyond kZeroDensityBound the smallest subnormal instead of +0.

#include "core/dispatch/walk_paths.h"
#include "core/scalar/integration_step.h"

namespace utrapeze {

// Requires x < b, neither NaN, fx = density(x), eps = the integration step;
// surface: the sum the walk has reached at x (0 for a walk that starts at x).
// Takes the path of the walk choice (walk_choice_for_tests.h): unless it is
// fixed, the one the CPU and the thread's MXCSR allow.
double walk(double x, double fx, double surface, double b, double eps);

// The same on a given path.
double walk_with(WalkPath path, double x, double fx, double surface, double b, double eps);

// The walk from 0 up to b with the step kIntegrationStep, resumed from the
// last of its checkpoints (walk_checkpoints.h) at or below b. Requires b > 0,
// not NaN, and checkpoints_apply(); it takes the path of the walk choice,
// the _with form the one given.
double walk_up_from_zero(double b);
double walk_up_from_zero_with(WalkPath path, double b);

// Whether the checkpoints hold what the plain walk computes under the
// thread's current MXCSR.
bool checkpoints_apply();

// Whether TRAPEZE_NORMALE resumes its walk from 0 from the checkpoints:
// where they apply, unless the walk is fixed without them.
bool use_checkpoints();

// The path walk() takes on this CPU under the thread's current MXCSR, unless
// the walk choice is fixed: the fastest of cpu_walk_paths(), or the plain
// walk.
WalkPath preferred_walk_path();

} // namespace utrapeze
