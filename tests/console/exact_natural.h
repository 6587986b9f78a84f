#pragma once
// Test-only exact arithmetic: a plain schoolbook natural number of any size
// in 32-bit limbs, least significant first. The reference oracles of both
// number conversions build on it. Slow and simple on purpose; shares nothing
// with the code under test.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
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

  static Natural power(std::uint32_t base, int exponent) {
    Natural result(1);
    for (int i = 0; i < exponent; ++i) {
      result *= base;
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

  // The low 64 bits.
  std::uint64_t to_u64() const {
    std::uint64_t value = 0;
    for (std::size_t i = std::min<std::size_t>(limbs_.size(), 2); i-- > 0;) {
      value = (value << 32) | limbs_[i];
    }
    return value;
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

  // Requires other <= *this.
  Natural &operator-=(const Natural &other) {
    if (compare(*this, other) < 0) {
      throw std::logic_error("negative natural");
    }
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t value =
          static_cast<std::int64_t>(limbs_[i]) - static_cast<std::int64_t>(other.limb(i)) - borrow;
      borrow = value < 0 ? 1 : 0;
      if (value < 0) {
        value += std::int64_t{1} << 32;
      }
      limbs_[i] = static_cast<std::uint32_t>(value);
    }
    trim();
    return *this;
  }

  // Requires b <= a.
  friend Natural operator-(Natural a, const Natural &b) {
    a -= b;
    return a;
  }

  Natural &operator*=(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto &l : limbs_) {
      const std::uint64_t product = std::uint64_t{l} * factor + carry;
      l = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry));
    }
    trim();
    return *this;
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

  // Long division: the divisor shifted to each quotient bit in turn is
  // subtracted where it fits.
  friend void divide(const Natural &dividend, const Natural &divisor, Natural &quotient,
                     Natural &remainder) {
    if (divisor.is_zero()) {
      throw std::logic_error("division by zero");
    }
    Natural q;
    Natural r = dividend;
    for (int s = dividend.bit_length() - divisor.bit_length(); s >= 0; --s) {
      const Natural part = divisor.shifted_left(s);
      if (!(r < part)) {
        r -= part;
        q.set_bit(s);
      }
    }
    quotient = q;
    remainder = r;
  }

private:
  std::uint64_t limb(std::size_t i) const { return i < limbs_.size() ? limbs_[i] : 0; }
  void set_bit(int index) {
    const std::size_t limb = static_cast<std::size_t>(index) / 32;
    if (limbs_.size() <= limb) {
      limbs_.resize(limb + 1, 0);
    }
    limbs_[limb] |= std::uint32_t{1} << (index % 32);
  }
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) {
      limbs_.pop_back();
    }
  }
  std::vector<std::uint32_t> limbs_;
};

} // namespace exact
