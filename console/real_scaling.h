#pragma once
// Scaling of a finite nonzero double into the range where its 17 decimal
// digits are read off: S = W * 2^-fraction_bits approximates |v| * 10^K with
// an integer part between 4 and 2^64.
#include <cstdint>

namespace console {

// |v| = significand * 2^exponent exactly, bit 63 of significand set.
struct NormalisedReal {
  std::uint64_t significand;
  int exponent; // -1137 (smallest subnormal) ... 960 (largest double)
};

// bits: the pattern of a finite nonzero double (sign bit ignored).
NormalisedReal normalise_real(std::uint64_t bits);

// ceil(x * log10 2), with the product formed in double precision.
int ceil_log10_pow2(int x);

// K: 0 for exponents -61 ... 0 (4 <= |v| < 2^64), otherwise the least
// multiple of 18 not below ceil((-61 - exponent) * log10 2).
int scaling_decimal_exponent(int exponent);

struct ScaledReal {
  std::uint64_t mantissa; // W
  int fraction_bits;      // S = W / 2^fraction_bits, 0 ... 61
  int decimal_exponent;   // K
};

ScaledReal scale_real(NormalisedReal value);

} // namespace console
