#pragma once
// Ordered comparisons of two doubles that raise invalid-operation when an
// operand is NaN (comisd). The compiler's own ==, < and > may use the quiet
// ucomisd. Every comparison that a NaN argument can reach is written with
// these (the argument's in FNORM and TRAPEZE_NORMALE, the abscissae's and the
// sum's in the walk's steps), so that a NaN raises invalid-operation where the
// plain walk does. The lane walk's range checks (a run's selections and the
// case tests, both in density_lanes.h) only see abscissae that those
// comparisons have already passed, and use the plain operators.

#include <emmintrin.h>

namespace utrapeze {

[[gnu::always_inline]] inline bool equal(double a, double b) {
  return _mm_comieq_sd(_mm_set_sd(a), _mm_set_sd(b)) != 0;
}
[[gnu::always_inline]] inline bool less(double a, double b) {
  return _mm_comilt_sd(_mm_set_sd(a), _mm_set_sd(b)) != 0;
}
[[gnu::always_inline]] inline bool less_equal(double a, double b) {
  return _mm_comile_sd(_mm_set_sd(a), _mm_set_sd(b)) != 0;
}
[[gnu::always_inline]] inline bool greater(double a, double b) {
  return _mm_comigt_sd(_mm_set_sd(a), _mm_set_sd(b)) != 0;
}

} // namespace utrapeze
