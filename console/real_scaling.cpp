#include "console/real_scaling.h"

#include "console/pow10_table.h"

#include <bit>

namespace console {

namespace {
__extension__ typedef unsigned __int128 uint128;

constexpr int fraction_field_bits = 52;
constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << fraction_field_bits) - 1;
constexpr int exponent_bias_and_width = 1075; // bias 1023 plus the 52 fraction bits
} // namespace

NormalisedReal normalise_real(std::uint64_t bits) {
  const std::uint64_t fraction = bits & fraction_mask;
  const int exponent_field = static_cast<int>((bits >> fraction_field_bits) & 0x7FF);
  if (exponent_field == 0) { // subnormal: fraction * 2^-1074
    const int shift = std::countl_zero(fraction);
    return {fraction << shift, 1 - exponent_bias_and_width - shift};
  }
  const std::uint64_t significand = fraction | (std::uint64_t{1} << fraction_field_bits);
  return {significand << 11, exponent_field - exponent_bias_and_width - 11};
}

int ceil_log10_pow2(int x) {
  const double product = static_cast<double>(x) * 0.3010299956639812;
  int result = static_cast<int>(product); // toward zero: the ceiling when negative
  if (static_cast<double>(result) < product) {
    ++result;
  }
  return result;
}

int scaling_decimal_exponent(int exponent) {
  if (exponent >= -61 && exponent <= 0) {
    return 0;
  }
  const int k = ceil_log10_pow2(-61 - exponent);
  // Division truncates toward zero, which is the ceiling for k <= 0.
  const int steps =
      k > 0 ? (k + pow10_exponent_step - 1) / pow10_exponent_step : k / pow10_exponent_step;
  return pow10_exponent_step * steps;
}

ScaledReal scale_real(NormalisedReal value) {
  const int decimal_exponent = scaling_decimal_exponent(value.exponent);
  if (decimal_exponent == 0) {
    return {value.significand, -value.exponent, 0};
  }
  const Pow10Entry power = pow10_entry(decimal_exponent);
  // The full 128-bit product, rounded half up to its upper 64 bits and not
  // renormalised.
  const uint128 product = uint128{value.significand} * power.significand;
  const std::uint64_t mantissa = static_cast<std::uint64_t>((product + (uint128{1} << 63)) >> 64);
  return {mantissa, -(value.exponent + power.binary_exponent + 64), decimal_exponent};
}

} // namespace console
