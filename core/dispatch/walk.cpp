#include "core/dispatch/walk.h"

#include "core/dispatch/control_state.h"
#include "core/dispatch/cpu_features.h"
#include "core/dispatch/test_paths.h"
#include "core/dispatch/walk_path_cap.h"
#include "core/dispatch/walk_path_steps.h"
#include "core/scalar/deep_tail.h"
#include "core/scalar/density.h"
#include "core/scalar/signalling_compare.h"
#include "core/scalar/zero_stretch.h"
#include "core/tables/walk_checkpoints.h"

namespace utrapeze {
namespace {

// A lane path, started late where the walk starts deep in the left tail.
double walk_lane_path(LaneSteps steps, double x, double fx, double surface, double b) {
  if (deep_tail_applies(x, surface, b)) {
    return walk_deep_tail(steps, x, fx, b);
  }
  return steps.one_sum(x, fx, surface, b);
}

} // namespace

LaneSteps lane_steps(WalkPath path) {
  switch (path) {
#define UTRAPEZE_LANE_STEPS_CASE(id, name, needs, ...)                                             \
  case WalkPath::id:                                                                               \
    return {walk_steps_##name, walk_steps_##name};
    UTRAPEZE_LANE_WALK_PATHS(UTRAPEZE_LANE_STEPS_CASE, UTRAPEZE_LANE_STEPS_CASE)
#undef UTRAPEZE_LANE_STEPS_CASE
#define UTRAPEZE_TEST_PATH_CASE(id, name, needs, ...) case WalkPath::id:
    UTRAPEZE_TEST_WALK_PATHS(UTRAPEZE_TEST_PATH_CASE, UTRAPEZE_TEST_PATH_CASE)
#undef UTRAPEZE_TEST_PATH_CASE
    // Registered by the test programs that hold them (test_paths.h).
    return test_path_steps(path).steps;
  case WalkPath::kPlainScalar:
    break;
  }
  return {nullptr, nullptr};
}

// The one place where the walk's path is chosen: the fastest path the CPU
// and system run, where the thread's MXCSR is that of the fast paths.
WalkPath preferred_walk_path() {
  if (!fast_paths_control()) {
    return WalkPath::kPlainScalar;
  }
  return capped_fastest(cpu_walk_paths());
}

// The checkpoints hold the plain walk's values under round to nearest without
// flush-to-zero or denormals-are-zero. Every value that walk computes is a
// normal number and the only exception it raises is inexact (the table's test
// checks both, and regenerates the table under FTZ and DAZ), so FTZ, DAZ and
// the masks of the other exceptions change neither its values nor whether it
// traps: the checkpoints apply whenever rounding is to nearest and precision
// is masked. Under a directed rounding the plain walk computes other values;
// with precision unmasked it traps at its first inexact operation, inside the
// steps that the checkpoints would skip.
bool checkpoints_apply() {
  return checkpoints_control();
}

double walk_with(WalkPath path, double x, double fx, double surface, double b) {
  if (less_equal(b, -kZeroDensityBound)) {
    return surface; // every abscissa of the walk has density +0
  }
  if (less_equal(x, -kZeroDensityBound)) {
    // fx is +0 here and stays the density of the abscissa reached.
    x = skip_zero_stretch(x, -kZeroDensityBound);
  }
  switch (path) {
  case WalkPath::kPlainScalar:
    return walk_steps_scalar(x, fx, surface, b);
#define UTRAPEZE_LANE_PATH_CASE(id, name, needs, ...) case WalkPath::id:
    UTRAPEZE_EVERY_LANE_WALK_PATH(UTRAPEZE_LANE_PATH_CASE, UTRAPEZE_LANE_PATH_CASE)
#undef UTRAPEZE_LANE_PATH_CASE
    return walk_lane_path(lane_steps(path), x, fx, surface, b);
  }
  return walk_steps_scalar(x, fx, surface, b);
}

double walk(double x, double fx, double surface, double b) {
  return walk_with(preferred_walk_path(), x, fx, surface, b);
}

// Why resuming gives the plain walk's bits: checkpoint n holds the state
// (X_n, FX_n, S_n) of the walk from 0 after n full steps, X_(k+1) = X_k + eps
// rounded, and X_n <= b. These abscissae increase strictly (eps is far more
// than half an ulp of any of them), so for every k < n, X_k < X_(k+1) <= X_n
// <= b: the walk to b finds X_k < b (its loop test) and goes on, and its next
// abscissa X_k + eps = X_(k+1) is not greater than b (the test that shortens
// the last step), so the step is full, of width eps, and computes exactly the
// checkpoint walk's X_(k+1), its density FX_(k+1) (at the next step's start
// too, the same function of the same abscissa) and S_(k+1). After n steps the
// walk to b is therefore in the checkpoint's state, and what remains is the
// walk from X_n with the sum S_n, which every path takes as it takes any
// walk; where X_n = b the loop test fails there and the sum is S_n.
double walk_up_from_zero_with(WalkPath path, double b) {
  const WalkCheckpoint &c = last_checkpoint_at_or_below(b);
  if (!less(c.x, b)) {
    return c.surface;
  }
  return walk_with(path, c.x, c.fx, c.surface, b);
}

double walk_up_from_zero(double b) {
  return walk_up_from_zero_with(preferred_walk_path(), b);
}

} // namespace utrapeze
