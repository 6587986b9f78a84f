#include "core/zero_stretch.h"

#include <bit>
#include <cstdint>

#include "core/signalling_compare.h"

namespace utrapeze {
namespace {

constexpr std::uint64_t kSignBit = 0x8000000000000000u;
constexpr std::uint64_t kFractionMask = 0x000FFFFFFFFFFFFFu;
constexpr std::uint64_t kHiddenBit = 0x0010000000000000u; // 2^52
constexpr std::uint64_t kInfinityBits = 0x7FF0000000000000u;

struct Magnitude {
  int exponent_field;        // biased exponent: |x| = significand * 2^(field - 1075)
  std::uint64_t significand; // 2^52 <= significand < 2^53
};

Magnitude magnitude_of(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x) & ~kSignBit;
  return {static_cast<int>(bits >> 52), (bits & kFractionMask) | kHiddenBit};
}

double negative_from(int exponent_field, std::uint64_t significand) {
  return std::bit_cast<double>(kSignBit | (static_cast<std::uint64_t>(exponent_field) << 52) |
                               (significand & kFractionMask));
}

// eps / u where u = 2^(field - 1075) is the spacing of the doubles in a binade:
// its value rounded to nearest, rounded up, and whether it is a tie.
struct StepInUlps {
  std::uint64_t nearest;
  std::uint64_t ceiling;
  bool tie;
};

StepInUlps step_in_ulps(Magnitude eps, int exponent_field) {
  const int shift = exponent_field - eps.exponent_field; // eps / u = significand / 2^shift
  if (shift <= 0) {
    return {kHiddenBit, kHiddenBit, false}; // eps >= 2^52 u: not a case for the closed form
  }
  if (shift >= 64) {
    return {0, 1, false}; // 0 < eps / u < 2^-11
  }
  const std::uint64_t one = std::uint64_t{1} << shift;
  const std::uint64_t remainder = eps.significand & (one - 1);
  return {(eps.significand + (one >> 1)) >> shift, (eps.significand + one - 1) >> shift,
          remainder == (one >> 1)};
}

} // namespace

double advance_abscissa(double x, double eps) {
  const double next = x + eps;
  if (equal(next, x)) {
    // Only reached below zero here: the next double above a negative x has
    // the next smaller magnitude.
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) - 1);
  }
  return next;
}

double skip_zero_stretch(double x, double eps, double target) {
  const Magnitude eps_magnitude = magnitude_of(eps);
  const Magnitude target_magnitude = magnitude_of(target);
  for (;;) {
    const double next = advance_abscissa(x, eps);
    if (!less_equal(next, target)) {
      return x;
    }
    const std::uint64_t abs_bits = std::bit_cast<std::uint64_t>(x) & ~kSignBit;
    const Magnitude m = magnitude_of(x);
    const StepInUlps step = step_in_ulps(eps_magnitude, m.exponent_field);
    if (abs_bits >= kInfinityBits || step.tie || step.ceiling >= kHiddenBit) {
      x = next;
      continue;
    }
    // Inside the binade every step lowers the significand by the same number
    // of ulps: round(eps/u), or one ulp where the addition cannot move x. A
    // step from significand s stays inside the binade while s*u - eps >= 2^e,
    // i.e. s >= 2^52 + ceil(eps/u); it ends at or below target while its end
    // significand is >= the target's significand (same binade) or always (the
    // target lies in a lower binade).
    const std::uint64_t decrement = step.nearest == 0 ? 1 : step.nearest;
    std::uint64_t lowest_start = kHiddenBit + step.ceiling;
    if (m.exponent_field == target_magnitude.exponent_field &&
        target_magnitude.significand + decrement > lowest_start) {
      lowest_start = target_magnitude.significand + decrement;
    }
    if (m.significand < lowest_start) {
      x = next; // the step that leaves the binade, done by the addition itself
      continue;
    }
    const std::uint64_t steps = (m.significand - lowest_start) / decrement + 1;
    x = negative_from(m.exponent_field, m.significand - steps * decrement);
  }
}

} // namespace utrapeze
