#pragma once
// Ordered comparisons of two doubles that raise invalid-operation when an
// operand is NaN (comisd on x86-64, fcmpe on AArch64). The compiler's own ==,
// < and > may use the quiet ucomisd or fcmp. Every comparison that a NaN
// argument can reach is written with these (the argument's in FNORM and
// TRAPEZE_NORMALE, the abscissae's and the sum's in the walk's steps), so
// that a NaN raises invalid-operation where the plain walk does. The lane
// walk's range checks (a run's selections and the case tests, both in
// density_lanes.h) only see abscissae that those comparisons have already
// passed, and use the plain operators.

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace utrapeze {

#if defined(__x86_64__)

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

#elif defined(__aarch64__)

// fcmpe sets NZCV to 0110 (Z and C) for equal, 1000 (N) for less, 0010 (C)
// for greater and 0011 (C and V) for unordered, so each condition below is
// false when an operand is NaN: eq (Z), mi (N), ls (C clear or Z) and gt (Z
// clear and N = V).
#define UTRAPEZE_SIGNALLING_COMPARE(name, condition)                                               \
  [[gnu::always_inline]] inline bool name(double a, double b) {                                    \
    int result;                                                                                    \
    asm volatile("fcmpe %d1, %d2\n\tcset %w0, " condition : "=r"(result) : "w"(a), "w"(b) : "cc"); \
    return result != 0;                                                                            \
  }
UTRAPEZE_SIGNALLING_COMPARE(equal, "eq")
UTRAPEZE_SIGNALLING_COMPARE(less, "mi")
UTRAPEZE_SIGNALLING_COMPARE(less_equal, "ls")
UTRAPEZE_SIGNALLING_COMPARE(greater, "gt")
#undef UTRAPEZE_SIGNALLING_COMPARE

#else
#error "signalling comparisons for x86-64 and AArch64 only"
#endif

} // namespace utrapeze
