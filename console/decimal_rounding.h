#pragma once
// Exact rounding of a dyadic rational to 17 significant decimal digits.
#include <cstdint>

namespace console {

struct DecimalDigits {
  std::uint64_t digits; // 17 digits: 10^16 <= digits < 10^17
  int integer_digits;   // digits of the integer part of the value, after rounding
};

// Rounds W / 2^fraction_bits to 17 significant digits, to nearest, ties to
// the even 17th digit. Requires fraction_bits in 0 ... 63 and an integer
// part of at least 1. A carry past the first digit gives 10^16 and one more
// integer digit.
DecimalDigits round_to_17_digits(std::uint64_t mantissa, int fraction_bits);

} // namespace console
