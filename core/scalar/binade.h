#pragma once
// The doubles of one binade [2^e, 2^(e+1)) are the multiples of its ulp
// u = 2^(e-52). Adding the integration step eps to an abscissa of such a
// binade, with the sum in the same binade, always moves it by round(eps/u)
// ulps: the same increment for the whole binade, unless eps/u is a tie
// (then round-to-even alternates). These helpers give that increment.

#include <bit>
#include <cstdint>

#include "core/scalar/integration_step.h"

namespace utrapeze::binade {

inline constexpr std::uint64_t kSignBit = 0x8000000000000000u;
inline constexpr std::uint64_t kFractionMask = 0x000FFFFFFFFFFFFFu;
inline constexpr std::uint64_t kHiddenBit = 0x0010000000000000u; // 2^52

struct Magnitude {
  int exponent_field;        // biased: |x| = significand * 2^(exponent_field - 1075)
  std::uint64_t significand; // 2^52 <= significand < 2^53 for normal x
};

inline Magnitude magnitude_of(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x) & ~kSignBit;
  return {static_cast<int>(bits >> 52), (bits & kFractionMask) | kHiddenBit};
}

inline double with_magnitude(bool negative, int exponent_field, std::uint64_t significand) {
  return std::bit_cast<double>((negative ? kSignBit : 0) |
                               (static_cast<std::uint64_t>(exponent_field) << 52) |
                               (significand & kFractionMask));
}

// The ulp 2^(exponent_field - 1075) of a binade; requires exponent_field > 52.
inline double ulp_of(int exponent_field) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(exponent_field - 52) << 52);
}

static_assert((std::bit_cast<std::uint64_t>(kIntegrationStep) & 1) == 1,
              "step_in_ulps and its callers rely on the step's odd significand");

// eps / u for the ulp u of the binade with the given exponent field, eps =
// kIntegrationStep. Its significand is odd, so where u is above eps's ulp, eps / u
// is never an integer, and a tie only where u is twice eps's ulp, in the binade [2^-16, 2^-15).
struct StepInUlps {
  std::uint64_t nearest; // round(eps / u)
  std::uint64_t ceiling; // ceil(eps / u)
  bool tie;              // eps / u lies exactly halfway between two integers
  bool usable;           // 0 < eps / u < 2^52 (false: leave this binade to single steps)
};

inline StepInUlps step_in_ulps(int exponent_field) {
  const Magnitude eps = magnitude_of(kIntegrationStep);
  const int shift = exponent_field - eps.exponent_field; // eps / u = significand / 2^shift
  if (shift <= 0) {
    return {0, 0, false, false};
  }
  if (shift >= 64) {
    return {0, 1, false, true}; // 0 < eps / u < 2^-11
  }
  const std::uint64_t one = std::uint64_t{1} << shift;
  const std::uint64_t remainder = eps.significand & (one - 1);
  return {(eps.significand + (one >> 1)) >> shift, (eps.significand + one - 1) >> shift,
          remainder == (one >> 1), true};
}

} // namespace utrapeze::binade
