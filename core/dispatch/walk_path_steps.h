#pragma once
// The steps of each walk path, for an x above -kZeroDensityBound - eps. Every
// path stops once x reaches kZeroDensityBound, from where on every trapezoid
// is +0. The lane paths' steps come with one sum and with two (each
// trapezoid added to both sums, deep_tail.h).

#include "core/dispatch/walk_paths.h"
#include "core/scalar/lane_steps.h"
#include "core/scalar/sum_pair.h"
#include "core/scalar/walk_scalar.h"

namespace utrapeze {

#define UTRAPEZE_DECLARE_LANE_STEPS(id, name, needs, ...)                                          \
  double walk_steps_##name(double x, double fx, double surface, double b);                         \
  SumPair walk_steps_##name(double x, double fx, SumPair surface, double b);
UTRAPEZE_EVERY_LANE_WALK_PATH(UTRAPEZE_DECLARE_LANE_STEPS, UTRAPEZE_DECLARE_LANE_STEPS)
#undef UTRAPEZE_DECLARE_LANE_STEPS

// A lane path's steps with one sum and with two. Requires a path other than kPlainScalar.
LaneSteps lane_steps(WalkPath path);

} // namespace utrapeze
