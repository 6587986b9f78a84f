#pragma once
// Exact reference arithmetic for the number-text tests: a plain schoolbook
// natural number of any size and the exact rounding of a positive rational to
// 17 significant decimal digits. Slow and simple on purpose; shares nothing
// with the code under test.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace exact {

class Natural {
public:
  Natural() = default;
  explicit Natural(std::uint64_t value) {
    while (value != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(value));
      value >>= 32;
    }
  }

  static Natural power(std::uint64_t base, int exponent) {
    Natural result(1);
    for (int i = 0; i < exponent; ++i) {
      result = result * Natural(base);
    }
    return result;
  }

  bool is_zero() const { return limbs_.empty(); }

  int bit_length() const {
    if (limbs_.empty()) {
      return 0;
    }
    int length = 32 * static_cast<int>(limbs_.size() - 1);
    for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) {
      ++length;
    }
    return length;
  }

  bool bit(int index) const {
    const std::size_t limb = static_cast<std::size_t>(index) / 32;
    return limb < limbs_.size() && ((limbs_[limb] >> (index % 32)) & 1) != 0;
  }

  std::uint64_t to_u64() const {
    std::uint64_t value = 0;
    for (std::size_t i = std::min<std::size_t>(limbs_.size(), 2); i-- > 0;) {
      value = (value << 32) | limbs_[i];
    }
    return value;
  }

  friend Natural operator+(const Natural &a, const Natural &b) {
    Natural sum;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < std::max(a.limbs_.size(), b.limbs_.size()) || carry; ++i) {
      const std::uint64_t total = carry + a.limb(i) + b.limb(i);
      sum.limbs_.push_back(static_cast<std::uint32_t>(total));
      carry = total >> 32;
    }
    sum.trim();
    return sum;
  }

  // Requires b <= a.
  friend Natural operator-(const Natural &a, const Natural &b) {
    Natural difference;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      std::int64_t value =
          static_cast<std::int64_t>(a.limb(i)) - static_cast<std::int64_t>(b.limb(i)) - borrow;
      borrow = value < 0 ? 1 : 0;
      if (value < 0) {
        value += std::int64_t{1} << 32;
      }
      difference.limbs_.push_back(static_cast<std::uint32_t>(value));
    }
    difference.trim();
    return difference;
  }

  friend Natural operator*(const Natural &a, const Natural &b) {
    Natural product;
    product.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
        const std::uint64_t total =
            std::uint64_t{a.limbs_[i]} * b.limbs_[j] + product.limbs_[i + j] + carry;
        product.limbs_[i + j] = static_cast<std::uint32_t>(total);
        carry = total >> 32;
      }
      product.limbs_[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
    }
    product.trim();
    return product;
  }

  Natural shifted_left(int count) const {
    if (is_zero()) {
      return *this;
    }
    Natural result;
    result.limbs_.assign(static_cast<std::size_t>(count / 32), 0);
    std::uint32_t carry = 0;
    for (const std::uint32_t l : limbs_) {
      const std::uint64_t wide = std::uint64_t{l} << (count % 32);
      result.limbs_.push_back(static_cast<std::uint32_t>(wide) | carry);
      carry = static_cast<std::uint32_t>(wide >> 32);
    }
    result.limbs_.push_back(carry);
    result.trim();
    return result;
  }

  friend int compare(const Natural &a, const Natural &b) {
    if (a.limbs_.size() != b.limbs_.size()) {
      return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    }
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) {
        return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
      }
    }
    return 0;
  }
  friend bool operator<(const Natural &a, const Natural &b) { return compare(a, b) < 0; }
  friend bool operator==(const Natural &a, const Natural &b) { return compare(a, b) == 0; }

  // Long division, one quotient bit at a time.
  friend void divide(const Natural &dividend, const Natural &divisor, Natural &quotient,
                     Natural &remainder) {
    quotient = Natural();
    remainder = Natural();
    for (int i = dividend.bit_length() - 1; i >= 0; --i) {
      remainder = remainder + remainder;
      if (dividend.bit(i)) {
        remainder = remainder + Natural(1);
      }
      quotient = quotient + quotient;
      if (!(remainder < divisor)) {
        remainder = remainder - divisor;
        quotient = quotient + Natural(1);
      }
    }
  }

private:
  std::uint64_t limb(std::size_t i) const { return i < limbs_.size() ? limbs_[i] : 0; }
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) {
      limbs_.pop_back();
    }
  }
  std::vector<std::uint32_t> limbs_;
};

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
