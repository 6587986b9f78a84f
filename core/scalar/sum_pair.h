#pragma once
// Two running sums of the same trapezoids, started at different values: the
// walk code takes either one sum (a double) or this pair, and adds each
// trapezoid to both with the same operations in the same order
// (deep_tail.h). Each sum's early end is that of settled_sum.h on its own.
//
// The two sums are the lanes of one vector, so that adding a trapezoid to
// both is one addition (each lane rounds as a scalar addition does): two
// scalar chains measured up to 1.6 times the walk with one sum on AVX2,
// the vector about as much as one sum.

#include "core/scalar/settled_sum.h"
#include "core/scalar/signalling_compare.h"

namespace utrapeze {

typedef double SumLanes __attribute__((vector_size(16)));

struct SumPair {
  SumLanes lanes; // the low sum, then the high one
  double low() const { return lanes[0]; }
  double high() const { return lanes[1]; }
};

[[gnu::always_inline]] inline SumPair operator+(SumPair sums, double trapezoid) {
  return {sums.lanes + trapezoid};
}

[[gnu::always_inline]] inline bool equal(SumPair a, SumPair b) {
  return equal(a.low(), b.low()) && equal(a.high(), b.high());
}

[[gnu::always_inline]] inline bool sum_settled(double x, SumPair before, SumPair after) {
  return sum_settled(x, before.low(), after.low()) && sum_settled(x, before.high(), after.high());
}

} // namespace utrapeze
