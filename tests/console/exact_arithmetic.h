#pragma once
// Exact reference arithmetic for the real-to-text tests: the exact rounding
// of a positive rational to 17 significant decimal digits, and the power-of-ten
// significands rounded independently of the table's own generation. Slow and
// simple on purpose; shares nothing with the code under test.
#include "exact_natural.h"

#include <cstdint>
#include <string>

namespace exact {

inline Natural pow10(int exponent) {
  return Natural::power(10, exponent);
}
inline Natural pow2(int exponent) {
  return Natural(1).shifted_left(exponent);
}

// num/den rounded to 17 significant digits, ties to even:
// value ~ digits * 10^(exponent - 16), 10^16 <= digits < 10^17.
struct Decimal17 {
  std::uint64_t digits;
  int exponent;
};

// Compares num * 10^-x with den, i.e. num/den with 10^x.
inline int compare_with_power_of_ten(const Natural &num, const Natural &den, int x) {
  return x >= 0 ? compare(num, den * pow10(x)) : compare(num * pow10(-x), den);
}

inline Decimal17 round_to_17(const Natural &num, const Natural &den) {
  int x = static_cast<int>((num.bit_length() - den.bit_length()) * 0.30103);
  while (compare_with_power_of_ten(num, den, x) < 0) {
    --x;
  }
  while (compare_with_power_of_ten(num, den, x + 1) >= 0) {
    ++x;
  }
  const int shift = 16 - x;
  const Natural scaled_num = shift >= 0 ? num * pow10(shift) : num;
  const Natural scaled_den = shift >= 0 ? den : den * pow10(-shift);
  Natural quotient, remainder;
  divide(scaled_num, scaled_den, quotient, remainder);
  std::uint64_t digits = quotient.to_u64();
  const int half = compare(remainder + remainder, scaled_den);
  if (half > 0 || (half == 0 && digits % 2 == 1)) {
    ++digits;
  }
  if (digits == 100000000000000000ULL) {
    digits = 10000000000000000ULL;
    ++x;
  }
  return {digits, x};
}

// The 24-character text of a sign and a 17-digit decimal.
inline std::string scientific_text(bool negative, Decimal17 value) {
  const std::string digits = std::to_string(value.digits);
  const int magnitude = value.exponent < 0 ? -value.exponent : value.exponent;
  std::string exponent = std::to_string(magnitude);
  exponent.insert(0, 3 - exponent.size(), '0');
  return std::string(1, negative ? '-' : ' ') + digits.substr(0, 1) + "." + digits.substr(1) + "E" +
         (value.exponent < 0 ? "-" : "+") + exponent;
}

// 10^K = c * 2^b rounded to the nearest 64-bit c with bit 63 set.
struct Pow10 {
  std::uint64_t significand;
  int binary_exponent;
};

// 10^K as a fraction num/den, rounded independently of the table's own
// generation: find b with 2^63 <= 10^K / 2^b < 2^64 by comparisons, then
// divide and round half to even.
inline Pow10 reference_pow10(int k) {
  const Natural num = k >= 0 ? exact::pow10(k) : Natural(1);
  const Natural den = k >= 0 ? Natural(1) : exact::pow10(-k);
  // num / (den * 2^b) in [2^63, 2^64), written without negative shifts.
  auto scaled = [&](int b, Natural &n, Natural &d) {
    n = b >= 0 ? num : num.shifted_left(-b);
    d = b >= 0 ? den.shifted_left(b) : den;
  };
  int b = num.bit_length() - den.bit_length() - 64;
  Natural n, d;
  for (;; ++b) {
    scaled(b, n, d);
    if (n < d.shifted_left(64)) {
      break;
    }
  }
  for (;;) {
    scaled(b, n, d);
    if (!(n < d.shifted_left(63))) {
      break;
    }
    --b;
  }
  Natural quotient, remainder;
  divide(n, d, quotient, remainder);
  std::uint64_t c = quotient.to_u64();
  const int half = compare(remainder + remainder, d);
  if (half > 0 || (half == 0 && (c & 1) != 0)) {
    if (c == ~std::uint64_t{0}) {
      return {std::uint64_t{1} << 63, b + 1};
    }
    ++c;
  }
  return {c, b};
}

} // namespace exact
