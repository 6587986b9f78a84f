/*
 * Tries the late starts in order, nearer zero first, and accepts one only when its two bracketing
 * sums end equal; otherwise the plain walk from x gives the result.
 */
#include "core/scalar/deep_tail.h"

#include "core/scalar/deep_tail_bound.h"
#include "core/scalar/deep_tail_flags.h"
#include "core/scalar/density.h"
#include "core/scalar/integration_step.h"
#include "core/scalar/signalling_compare.h"

namespace utrapeze {

bool deep_tail_applies(double x, double surface, double b) {
  return less(x, -kDeepTailStarts.first) && equal(surface, 0.0) && !less(b, 0.0);
}

double walk_deep_tail(LaneSteps steps, double x, double fx, double b, DeepTailStarts starts,
                      DeepTailOutcome *outcome) {
  raise_skipped_flags(x, fx);
  const double magnitudes[] = {starts.first, starts.deeper};
  const DeepTailOutcome outcomes[] = {DeepTailOutcome::kFirstStart, DeepTailOutcome::kDeeperStart};
  for (int i = 0; i < 2; ++i) {
    // With the default starts, x = -11 is below -9.5 but not below -13, so a failed first start
    // leads straight to the full walk.
    if (!less(x, -magnitudes[i])) {
      continue;
    }
    const double start = deep_tail_start(x, magnitudes[i]);
    const SumPair sums =
        steps.two_sums(start, density(start), SumPair{SumLanes{0.0, deep_tail_bound(start)}}, b);
    // Exact, without tolerance: sums one ulp apart would leave the plain walk's value undecided.
    if (equal(sums.low(), sums.high())) {
      if (outcome != nullptr) {
        *outcome = outcomes[i];
      }
      return sums.low();
    }
  }
  if (outcome != nullptr) {
    *outcome = DeepTailOutcome::kFullWalk;
  }
  return steps.one_sum(x, fx, 0.0, b);
}

} // namespace utrapeze
