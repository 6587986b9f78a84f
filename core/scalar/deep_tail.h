#pragma once
// A walk of the lane paths that starts deep in the left tail (fnorm(q) for
// q < -kDeepTailStarts.first) starts late instead: at x_m, its first
// abscissa at or above -start, with two sums, one at 0 and one at U, a bound
// on the sum that the plain walk has reached there (deep_tail_bound.h). Every
// density is evaluated once and each trapezoid added to both sums.
//
// Why the result is the plain walk's: its sum S at x_m lies in [0, U], and
// from x_m on all three sums take the same trapezoids. Rounding to nearest
// is monotonic (a <= b implies fl(a + T) <= fl(b + T)), so at every step the
// plain walk's sum lies between the two; where the two final sums are equal,
// it is that value. (The early end of settled_sum.h applies to each sum on
// its own: where both stop equal, the plain walk's sum stopped with them.)
// Otherwise the walk starts again at the deeper start, whose U is far
// smaller, and then from x itself. The flags that the skipped stretch would
// have raised are raised on their own (deep_tail_flags.h).

#include "core/scalar/lane_steps.h"

namespace utrapeze {

// Magnitudes of the late starts: the first, and the deeper one taken where
// the first start's sums do not meet.
struct DeepTailStarts {
  double first;
  double deeper;
};
inline constexpr DeepTailStarts kDeepTailStarts{9.5, 13.0};

// Which walk gave the result.
enum class DeepTailOutcome { kFirstStart, kDeeperStart, kFullWalk };

// Whether the walk from x with the sum `surface` up to b starts late: x below
// the first start, the sum 0, the integration step, and b at or above 0
// (shorter walks end in the tail, where their sums are too small to absorb U).
bool deep_tail_applies(double x, double surface, double b);

// The walk from x up to b with the sum 0, started late. Requires
// -kZeroDensityBound - eps < x (past the stretch of zero densities), fx =
// density(x), underflow and denormal-operand
// masked, round to nearest; starts (for tests: nearer 0, where the sums do
// not meet) between 1 and 20.
double walk_deep_tail(LaneSteps steps, double x, double fx, double b,
                      DeepTailStarts starts = kDeepTailStarts, DeepTailOutcome *outcome = nullptr);

} // namespace utrapeze
