#include "core/scalar/zero_stretch.h"

#include <bit>
#include <cstdint>

#include "core/scalar/binade.h"
#include "core/scalar/integration_step.h"
#include "core/scalar/signalling_compare.h"

namespace utrapeze {

using binade::kHiddenBit;
using binade::Magnitude;

double advance_abscissa(double x) {
  const double next = x + kIntegrationStep;
  if (equal(next, x)) {
    // Only reached below zero here: the next double above a negative x has
    // the next smaller magnitude.
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) - 1);
  }
  return next;
}

double skip_zero_stretch(double x, double target) {
  const Magnitude target_magnitude = binade::magnitude_of(target);
  for (;;) {
    const double next = advance_abscissa(x);
    if (!less_equal(next, target)) {
      return x;
    }
    const Magnitude m = binade::magnitude_of(x);
    const binade::StepInUlps step = binade::step_in_ulps(m.exponent_field);
    // |x| >= 1 here, its ulp 2^17 times the step's or more: the increment
    // is usable and never a tie (binade.h).
    if (m.exponent_field == 0x7FF) {
      x = next; // -inf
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
    x = binade::with_magnitude(true, m.exponent_field, m.significand - steps * decrement);
  }
}

} // namespace utrapeze
