#pragma once
// One step of the walk, exactly as the plain walk takes it.

#include "core/scalar/density.h"
#include "core/scalar/integration_step.h"
#include "core/scalar/settled_sum.h"
#include "core/scalar/signalling_compare.h"
#include "core/scalar/walk_counts.h"

namespace utrapeze {

// Sum: a double, or the two sums of sum_pair.h.
template <class Sum = double> struct WalkState {
  double x;    // current abscissa
  double fx;   // density at x
  Sum surface; // sum of the trapezoids so far
};
template <class Sum> WalkState(double, double, Sum) -> WalkState<Sum>;

// Takes the step from s.x; returns true when end_when_settled is set and the
// sum can no longer change.
template <class Sum>
[[gnu::always_inline]] inline bool single_step(WalkState<Sum> &s, double b, bool end_when_settled) {
  double x_next = s.x + kIntegrationStep;
  double width = kIntegrationStep;
  bool shortened = false;
  if (greater(x_next, b)) {
    x_next = b;
    width = b - s.x;
    shortened = true;
  }
  const double fx_next = density(x_next);
  const Sum before = s.surface;
  s.surface = before + ((s.fx + fx_next) * width) * 0.5;
  const bool settled = end_when_settled && !shortened && sum_settled(s.x, before, s.surface);
  s.x = x_next;
  s.fx = fx_next;
  add_walk_count(WalkCount::kStepsWalked, 1);
  return settled;
}

} // namespace utrapeze
