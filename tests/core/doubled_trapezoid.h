#pragma once
// The doubled trapezoid b(x) = (density(x) + density(x + eps)) * eps of the
// full step from x (the trapezoid before its halving), and where it falls
// below a limit: the flag limits of the late start and the early end are
// both such points.
#include <bit>
#include <cstdint>

#include "core/dispatch/walk.h"
#include "core/scalar/density.h"
#include "oracles/bits.h"

inline double doubled_trapezoid(double x) {
  return (utrapeze::density(x) + utrapeze::density(x + utrapeze::kIntegrationStep)) *
         utrapeze::kIntegrationStep;
}

// Going from `from` to `to` through the ordered bit patterns of the doubles
// of their sign, the first x with b(x) < limit, by bisection. Requires from
// and to of one sign, |from| < |to|, b(from) >= limit > b(to), and b falling
// once across the limit between them.
inline double first_below_from(double from, double to, double limit) {
  std::uint64_t above = bits_of(from);
  std::uint64_t below = bits_of(to);
  while (below - above > 1) {
    const std::uint64_t middle = above + (below - above) / 2;
    if (doubled_trapezoid(std::bit_cast<double>(middle)) < limit) {
      below = middle;
    } else {
      above = middle;
    }
  }
  return std::bit_cast<double>(below);
}
