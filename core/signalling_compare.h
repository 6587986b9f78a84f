#pragma once
// Ordered comparisons of two doubles that raise invalid-operation when an
// operand is NaN (comisd). The compiler's own ==, < and > may use the quiet
// ucomisd, so every comparison of the integration is written with these.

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
