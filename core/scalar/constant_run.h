#pragma once
// A run of full steps of the walk whose abscissae are x + j*increment
// exactly (j = 1 .. steps): all steps of the run start and end inside one
// binade of |x|, where adding eps always moves by the same number of ulps,
// and none of them is the shortened last step. Lets the densities of a run
// be evaluated independently of one another.

#include <cstdint>

namespace utrapeze {

struct ConstantRun {
  double increment;
  std::int64_t steps; // 0: take the next step on its own
};

// Requires x < b, |x| < 2^37 (where a step moves x by at least one ulp:
// every abscissa of a walk past the zero stretch). For x >= 0 the run
// also ends with the step that reaches kZeroDensityBound: each of its steps
// starts below the bound, and the last one may end at or beyond it (the walk
// stops there). Pinned by
// ConstantRun.ARunGoingUpEndsWithTheStepThatReachesTheZeroDensityBound.
ConstantRun constant_run(double x, double b);

} // namespace utrapeze
