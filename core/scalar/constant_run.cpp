#include "core/scalar/constant_run.h"

#include "core/scalar/binade.h"
#include "core/scalar/density.h"
#include "core/scalar/integration_step.h"
#include "core/scalar/signalling_compare.h"

namespace utrapeze {
namespace {

constexpr std::uint64_t kTopSignificand = std::uint64_t{1} << 53;
constexpr std::uint64_t kUnlimited = std::uint64_t{1} << 62;
// Distances beyond this hold more steps than any binade of the walk.
constexpr double kFarDistance = 0x1p40;

// floor(distance / increment), saturated, 0 for distance <= 0; increment is
// about eps. The division only runs for moderate distances, so it cannot overflow.
std::uint64_t whole_steps(double distance, double increment) {
  if (!less(0.0, distance)) {
    return 0;
  }
  if (!less(distance, kFarDistance)) {
    return kUnlimited;
  }
  return static_cast<std::uint64_t>(distance / increment);
}

} // namespace

ConstantRun constant_run(double x, double b) {
  constexpr ConstantRun kNone{0.0, 0};
  const binade::Magnitude m = binade::magnitude_of(x);
  if (m.exponent_field <= 52 || m.exponent_field >= 0x7FF) {
    return kNone; // zero, tiny or subnormal abscissae: single steps
  }
  const binade::StepInUlps step = binade::step_in_ulps(m.exponent_field);
  if (!step.usable || step.tie) {
    return kNone; // |x| below 2^-16, or [2^-16, 2^-15) where a step can be a tie
  }
  const bool negative = less(x, 0.0);
  // Steps that stay inside the binade. Going up from s ulps to s + eps/u:
  // the sum rounds on this binade's grid while s + eps/u < 2^53. Going down
  // (x < 0, |x| falling): while s - eps/u >= 2^52.
  std::uint64_t in_binade;
  if (negative) {
    const std::uint64_t lowest = binade::kHiddenBit + step.ceiling;
    if (m.significand < lowest) {
      return kNone;
    }
    in_binade = (m.significand - lowest) / step.nearest + 1;
  } else {
    const std::uint64_t highest = kTopSignificand - step.ceiling;
    if (m.significand > highest) {
      return kNone;
    }
    in_binade = (highest - m.significand) / step.nearest + 1;
  }
  const double increment = static_cast<double>(step.nearest) * binade::ulp_of(m.exponent_field);

  // Full steps only: the run's last abscissa x + steps*increment must not
  // pass b. Within the binade x + j*increment is exact, so the estimate from
  // the quotient is corrected by exact comparisons.
  std::uint64_t steps = in_binade;
  const std::uint64_t up_to_b = whole_steps(b - x, increment);
  if (up_to_b < steps) {
    steps = up_to_b;
  }
  if (!negative) {
    const double to_bound = kZeroDensityBound - x;
    const std::uint64_t up_to_bound =
        less(0.0, to_bound) ? whole_steps(to_bound, increment) + 1 : 0;
    if (up_to_bound < steps) {
      steps = up_to_bound;
    }
  }
  while (steps > 0 && greater(x + static_cast<double>(steps) * increment, b)) {
    --steps;
  }
  return {increment, static_cast<std::int64_t>(steps)};
}

} // namespace utrapeze
