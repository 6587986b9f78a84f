#pragma once
// Two running sums of the same trapezoids, started at different values: the
// walk code takes either one sum (a double) or this pair, and adds each
// trapezoid to both with the same operations in the same order
// (deep_tail.h). Each sum's early end is that of settled_sum.h on its own.

#include "core/settled_sum.h"
#include "core/signalling_compare.h"

namespace utrapeze {

struct SumPair {
  double low;
  double high;
};

[[gnu::always_inline]] inline SumPair operator+(SumPair sums, double trapezoid) {
  return {sums.low + trapezoid, sums.high + trapezoid};
}

[[gnu::always_inline]] inline bool equal(SumPair a, SumPair b) {
  return equal(a.low, b.low) && equal(a.high, b.high);
}

[[gnu::always_inline]] inline bool sum_settled(double x, SumPair before, SumPair after) {
  return sum_settled(x, before.low, after.low) && sum_settled(x, before.high, after.high);
}

} // namespace utrapeze
