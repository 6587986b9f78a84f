#pragma once
// Test-only exact arithmetic: an unlimited unsigned integer and, built on it,
// the double nearest to a decimal m × 10^n found by exact rational division,
// plus an independent reading of number tokens (a regular expression for the
// forms, digit strings for the significand). Slow and plain on purpose.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace oracle {

class Natural {
public:
  Natural() = default;
  explicit Natural(std::uint64_t value) {
    while (value != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(value));
      value >>= 32;
    }
  }

  bool is_zero() const { return limbs_.empty(); }

  int bit_length() const {
    if (limbs_.empty()) {
      return 0;
    }
    int bits = 32 * static_cast<int>(limbs_.size() - 1);
    for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) {
      ++bits;
    }
    return bits;
  }

  std::uint64_t low64() const {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < limbs_.size() && i < 2; ++i) {
      value |= std::uint64_t{limbs_[i]} << (32 * i);
    }
    return value;
  }

  Natural &operator*=(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto &limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry));
    }
    trim();
    return *this;
  }

  Natural &operator+=(std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::size_t i = 0; carry != 0; ++i) {
      if (i == limbs_.size()) {
        limbs_.push_back(0);
      }
      const std::uint64_t sum = std::uint64_t{limbs_[i]} + carry;
      limbs_[i] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
    return *this;
  }

  Natural operator*(const Natural &other) const {
    Natural product;
    product.limbs_.assign(limbs_.size() + other.limbs_.size(), 0);
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < other.limbs_.size(); ++j) {
        const std::uint64_t t =
            std::uint64_t{limbs_[i]} * other.limbs_[j] + product.limbs_[i + j] + carry;
        product.limbs_[i + j] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
      }
      product.limbs_[i + other.limbs_.size()] = static_cast<std::uint32_t>(carry);
    }
    product.trim();
    return product;
  }

  Natural shifted_left(int bits) const {
    if (is_zero()) {
      return *this;
    }
    Natural result;
    result.limbs_.assign(static_cast<std::size_t>(bits / 32), 0);
    const int bit = bits % 32;
    std::uint32_t carry = 0;
    for (std::uint32_t limb : limbs_) {
      result.limbs_.push_back((limb << bit) | carry);
      carry = bit == 0 ? 0 : limb >> (32 - bit);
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

  Natural &operator-=(const Natural &other) {
    if (compare(*this, other) < 0) {
      throw std::logic_error("negative natural");
    }
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t d = std::int64_t{limbs_[i]} - borrow -
                       (i < other.limbs_.size() ? std::int64_t{other.limbs_[i]} : 0);
      borrow = d < 0 ? 1 : 0;
      limbs_[i] = static_cast<std::uint32_t>(d + (borrow << 32));
    }
    trim();
    return *this;
  }

  // Quotient (which must fit 64 bits) and remainder of *this / divisor.
  std::uint64_t divide(const Natural &divisor, Natural &remainder) const {
    remainder = *this;
    std::uint64_t quotient = 0;
    const int top = bit_length() - divisor.bit_length();
    if (top > 63) {
      throw std::logic_error("quotient too large");
    }
    for (int s = top; s >= 0; --s) {
      const Natural part = divisor.shifted_left(s);
      if (compare(remainder, part) >= 0) {
        remainder -= part;
        quotient |= std::uint64_t{1} << s;
      }
    }
    return quotient;
  }

  // Decimal digits, most significant first ("0" for zero).
  std::string decimal() const {
    std::string digits;
    std::vector<std::uint32_t> rest = limbs_;
    while (!rest.empty()) {
      std::uint64_t r = 0;
      for (std::size_t i = rest.size(); i-- > 0;) {
        const std::uint64_t cur = (r << 32) | rest[i];
        rest[i] = static_cast<std::uint32_t>(cur / 10);
        r = cur % 10;
      }
      digits.push_back(static_cast<char>('0' + r));
      while (!rest.empty() && rest.back() == 0) {
        rest.pop_back();
      }
    }
    if (digits.empty()) {
      digits = "0";
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
  }

  static Natural power(std::uint32_t base, int exponent) {
    Natural result(1);
    for (int i = 0; i < exponent; ++i) {
      result *= base;
    }
    return result;
  }

private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) {
      limbs_.pop_back();
    }
  }
  std::vector<std::uint32_t> limbs_;
};

inline const Natural &power_of_ten(int exponent) {
  static std::vector<Natural> powers{Natural(1)};
  while (static_cast<int>(powers.size()) <= exponent) {
    Natural next = powers.back();
    next *= 10;
    powers.push_back(next);
  }
  return powers[static_cast<std::size_t>(exponent)];
}

constexpr std::uint64_t infinity_bits = 0x7FF0000000000000;
constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;

// Bits of the double nearest to numerator / denominator (both > 0), ties to
// even, with gradual underflow and overflow to infinity.
inline std::uint64_t nearest_binary64_bits(const Natural &numerator, const Natural &denominator) {
  constexpr std::uint64_t two_52 = std::uint64_t{1} << 52;
  // Find e with 2^52 <= value / 2^e < 2^53, but at least -1074.
  int e = std::max(numerator.bit_length() - denominator.bit_length() - 53, -1074);
  Natural remainder;
  std::uint64_t q = 0;
  Natural scaled_denominator;
  for (;;) {
    const Natural a = e >= 0 ? numerator : numerator.shifted_left(-e);
    scaled_denominator = e >= 0 ? denominator.shifted_left(e) : denominator;
    q = a.divide(scaled_denominator, remainder);
    if (e > -1074 && q < two_52) {
      --e;
    } else if (q >= 2 * two_52) {
      ++e;
    } else {
      break;
    }
  }
  const int c = compare(remainder.shifted_left(1), scaled_denominator);
  if (c > 0 || (c == 0 && (q & 1) != 0)) {
    ++q;
  }
  if (q == 2 * two_52) {
    q = two_52;
    ++e;
  }
  if (q < two_52) {
    return q; // subnormal (e is -1074) or zero
  }
  const int biased = e + 1075;
  if (biased >= 2047) {
    return infinity_bits;
  }
  return (std::uint64_t(biased) << 52) | (q - two_52);
}

inline std::uint64_t nearest_binary64_bits(std::uint64_t m, int n) {
  if (m == 0) {
    return 0;
  }
  const Natural one(1);
  if (n >= 0) {
    return nearest_binary64_bits(Natural(m) * power_of_ten(n), one);
  }
  return nearest_binary64_bits(Natural(m), power_of_ten(-n));
}

// The conversion of a token as the number-reading rules state it, computed
// from the whole digit string: the significand is its first 19 significant
// digits, rounded by the 20th (half to even when the rest is all 0).
inline std::optional<std::uint64_t> reference_conversion_bits(const std::string &text) {
  static const std::regex number(" *([+-]?)([0-9]*)(?:\\.([0-9]*))?(?:[eE]([+-]?)([0-9]*))?");
  static const std::regex word(" *([+-]?)(inf|nan)", std::regex::icase);
  std::smatch match;
  if (std::regex_match(text, match, word)) {
    const bool nan = match[2].str()[0] == 'n' || match[2].str()[0] == 'N';
    if (nan) {
      return 0xFFF8000000000000;
    }
    return (match[1] == "-" ? sign_bit : 0) | infinity_bits;
  }
  if (!std::regex_match(text, match, number)) {
    return std::nullopt;
  }
  const std::string integer = match[2], fraction = match[3];
  const std::size_t letter = text.find_first_of("eE");
  if (letter != std::string::npos && match[4].length() == 0 && match[5].length() == 0) {
    return std::nullopt; // exponent letter at the very end
  }
  // The text after the blanks and sign must begin with a digit, point or E.
  const std::size_t body = text.find_first_not_of(" +-");
  if (body == std::string::npos) {
    return std::nullopt;
  }
  const std::uint64_t sign = match[1] == "-" ? sign_bit : 0;

  std::string digits = integer + fraction;
  const std::size_t first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? "" : digits.substr(first);
  std::int64_t n = -static_cast<std::int64_t>(fraction.size());
  std::uint64_t m = 0;
  for (std::size_t i = 0; i < digits.size() && i < 19; ++i) {
    m = m * 10 + static_cast<std::uint64_t>(digits[i] - '0');
  }
  if (digits.size() > 19) {
    n += static_cast<std::int64_t>(digits.size() - 19);
    const int r = digits[19] - '0';
    const bool rest = digits.find_first_not_of('0', 20) != std::string::npos;
    if (r > 5 || (r == 5 && (rest || (m & 1) != 0))) {
      ++m;
    }
  }

  std::string exponent_digits = match[5];
  const std::size_t nonzero = exponent_digits.find_first_not_of('0');
  exponent_digits = nonzero == std::string::npos ? "" : exponent_digits.substr(nonzero);
  const bool huge = exponent_digits.size() > 6 ||
                    (!exponent_digits.empty() && std::stol(exponent_digits) >= 100000);
  const bool negative_exponent = match[4] == "-";
  const std::int64_t e = huge ? 0 : (exponent_digits.empty() ? 0 : std::stol(exponent_digits));
  n += negative_exponent ? -e : e;
  bool infinite = false, zero = m == 0;
  if ((huge && !negative_exponent) || n >= 1000) {
    infinite = true;
  } else if (huge || n <= -1000) {
    zero = true;
  }
  if (zero) {
    return sign;
  }
  if (infinite) {
    return sign | infinity_bits;
  }
  return sign | nearest_binary64_bits(m, static_cast<int>(n));
}

} // namespace oracle
