#pragma once
// What the walk costs apart from its own work, for the benchmarks' ratios:
// the densities of a walk alone, per lane path, and a chain of dependent
// binary64 additions, the cost of adding the trapezoids one by one.

#include <cstdint>

#include "core/walk.h"

// The densities of the lane walk from a to b (a < b, a above
// -kZeroDensityBound), without trapezoids or sum; returns the steps. The
// AVX2 one only where the CPU has AVX2.
std::int64_t density_sweep_sse2(double a, double b);
std::int64_t density_sweep_avx2(double a, double b);

// `additions` dependent additions s = s + term, s starting at 0; returns s.
[[gnu::noinline]] inline double add_chain(double term, std::int64_t additions) {
  double s = 0.0;
  for (std::int64_t i = 0; i < additions; ++i) {
    s = s + term;
  }
  return s;
}

// Steps of the walk from a to b: the abscissa climbs by repeated addition of
// the step, the last step shortened to end on b, as the walk produces them.
inline std::int64_t walk_steps(double a, double b) {
  std::int64_t steps = 0;
  for (double x = a; x < b;) {
    const double next = x + utrapeze::kIntegrationStep;
    x = next > b ? b : next;
    ++steps;
  }
  return steps;
}
