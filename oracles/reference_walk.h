#pragma once
// The integration written out plainly, as the oracle of the core's tests:
// every step adds EPSILON to the abscissa, evaluates the density at both ends
// (two exponentials per step, the tests' own transcription of fdlibm's),
// shortens the last step to end on B, and adds the trapezoid to the running
// sum. Only for arguments whose walk ends.

#include <cstdint>

#include "oracles/reference_exponential.h"

namespace reference {

inline constexpr double kEpsilon = 1e-05;
inline constexpr double kTemp = 0.3989422804014327;

inline double density(double x) {
  return reference::exp((x * x) * -0.5) * kTemp;
}

// The walk from a up to b whose sum at a is `surface` (0 for a walk that
// starts at a; the sum a walk from farther out has reached there otherwise).
inline double trapeze_from(double a, double b, double surface) {
  if (b < a) {
    return surface;
  }
  double x = a;
  while (x < b) {
    double x_next = x + kEpsilon;
    const bool shortened = x_next > b;
    if (shortened) {
      x_next = b;
    }
    const double fx = density(x);
    const double fx_next = density(x_next);
    const double width = shortened ? b - x : kEpsilon;
    const double trapeze = ((fx + fx_next) * width) * 0.5;
    surface = surface + trapeze;
    x = x_next;
  }
  return surface;
}

inline double trapeze_normale(double a, double b) {
  return b < a ? 0.0 : trapeze_from(a, b, 0.0);
}

inline double fnorm(double q) {
  if (q == 0.0) {
    return 0.5;
  }
  if (q < 0.0) {
    return 0.5 - trapeze_normale(q, 0.0);
  }
  return trapeze_normale(0.0, q) + 0.5;
}

// The number of steps of the walk from a up to b: x + eps while x < b.
inline std::int64_t steps(double a, double b) {
  std::int64_t count = 0;
  for (double x = a; x < b; x = x + kEpsilon) {
    ++count;
  }
  return count;
}

} // namespace reference
