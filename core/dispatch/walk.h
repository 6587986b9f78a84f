#pragma once
// core/dispatch/: the walk's entry below the module. The path list
// (walk_path_list.h) with the names, needs, declarations and translation
// units derived from it, the CPU features and their detection
// (cpu_features.h), and the walk itself (this file): the choice of path, the
// zero stretch and the late start before the path's steps, the resumption
// from the checkpoints.
//
// The trapezoid walk of the integration, apart from its entry checks: from the
// abscissa x, whose density fx the caller has already evaluated, up to b with
// the step eps = kIntegrationStep. Every path returns the sum that the plain walk (one step of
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

// Requires x < b, neither NaN, fx = density(x);
// surface: the sum the walk has reached at x (0 for a walk that starts at x).
// Takes preferred_walk_path(); no setting of the process changes it.
double walk(double x, double fx, double surface, double b);

// The same on a given path (for the tests and benchmarks: utrapeze_on_path.h).
double walk_with(WalkPath path, double x, double fx, double surface, double b);

// The walk from 0 up to b with the step kIntegrationStep, resumed from the
// last of its checkpoints (walk_checkpoints.h) at or below b. Requires b > 0,
// not NaN, and checkpoints_apply(); it takes preferred_walk_path(), the
// _with form the one given.
double walk_up_from_zero(double b);
double walk_up_from_zero_with(WalkPath path, double b);

// Whether the checkpoints hold what the plain walk computes under the
// thread's current MXCSR.
bool checkpoints_apply();

// The path walk() takes on this CPU under the thread's current MXCSR: the
// fastest of cpu_walk_paths() that the cap allows (walk_path_cap.h) where the
// MXCSR is the fast paths' (round to nearest, no FTZ or DAZ, underflow,
// denormal and precision masked), the plain walk otherwise.
WalkPath preferred_walk_path();

} // namespace utrapeze
