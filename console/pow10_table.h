#pragma once
// Powers of ten as 64-bit significands: for K = -450 + 18*j (j = 0 ... 49),
// c_K * 2^b_K is 10^K rounded to the nearest 64-bit significand (bit 63 of
// c_K set). The table is computed by the compiler from that definition with
// exact integer arithmetic, so it is data derived from its rule and never
// a list of hand-copied constants. Used by both number conversions.
#include <array>
#include <cstdint>
#include <utility>

namespace console {

struct Pow10Entry {
  std::uint64_t significand; // c_K, bit 63 set
  int binary_exponent;       // b_K
};

inline constexpr int pow10_first_exponent = -450;
inline constexpr int pow10_exponent_step = 18;
inline constexpr int pow10_entry_count = 50;

namespace pow10_generation {

// Unsigned integer of fixed width in 32-bit limbs, least significant first.
// 56 limbs (1792 bits) hold 2 * 10^450, the largest value the generation
// forms. `size` counts the limbs in use, so that the loops stay short enough
// for compile-time evaluation.
struct FixedBig {
  static constexpr int limb_count = 56;
  std::array<std::uint32_t, limb_count> limb{};
  int size = 0;

  constexpr void multiply_small(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size; ++i) {
      const std::uint64_t product = std::uint64_t{limb[i]} * factor + carry;
      limb[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) {
      limb[size++] = static_cast<std::uint32_t>(carry);
    }
  }

  constexpr void shift_left_one() {
    std::uint32_t carry = 0;
    for (int i = 0; i < size; ++i) {
      const std::uint32_t next = limb[i] >> 31;
      limb[i] = (limb[i] << 1) | carry;
      carry = next;
    }
    if (carry != 0) {
      limb[size++] = carry;
    }
  }

  // Requires other <= *this.
  constexpr void subtract(const FixedBig &other) {
    std::uint64_t borrow = 0;
    for (int i = 0; i < size; ++i) {
      const std::uint64_t difference = std::uint64_t{limb[i]} - other.limb[i] - borrow;
      limb[i] = static_cast<std::uint32_t>(difference);
      borrow = (difference >> 32) & 1;
    }
    while (size > 0 && limb[size - 1] == 0) {
      --size;
    }
  }

  constexpr int compare(const FixedBig &other) const {
    if (size != other.size) {
      return size < other.size ? -1 : 1;
    }
    for (int i = size - 1; i >= 0; --i) {
      if (limb[i] != other.limb[i]) {
        return limb[i] < other.limb[i] ? -1 : 1;
      }
    }
    return 0;
  }

  constexpr int bit_length() const {
    if (size == 0) {
      return 0;
    }
    int length = 32 * (size - 1);
    for (std::uint32_t top = limb[size - 1]; top != 0; top >>= 1) {
      ++length;
    }
    return length;
  }

  constexpr bool bit(int index) const { return (limb[index / 32] >> (index % 32)) & 1; }

  // The 64 bits from bit index `low` upwards (low >= 0).
  constexpr std::uint64_t bits_from(int low) const {
    std::uint64_t result = 0;
    for (int i = 63; i >= 0; --i) {
      const int index = low + i;
      result = (result << 1) | ((index < 32 * size && bit(index)) ? 1 : 0);
    }
    return result;
  }

  // Whether any bit below index `end` is set.
  constexpr bool any_bit_below(int end) const {
    for (int i = 0; i < end / 32; ++i) {
      if (limb[i] != 0) {
        return true;
      }
    }
    const std::uint32_t mask = (std::uint32_t{1} << (end % 32)) - 1;
    return end % 32 != 0 && (limb[end / 32] & mask) != 0;
  }

  static constexpr FixedBig power_of_two(int exponent) {
    FixedBig value;
    value.size = exponent / 32 + 1;
    value.limb[exponent / 32] = std::uint32_t{1} << (exponent % 32);
    return value;
  }
};

// Rounds a 64-bit significand up by one ulp; a carry out of bit 63 turns the
// significand into 2^63 and raises the exponent.
constexpr Pow10Entry round_up(Pow10Entry entry) {
  if (entry.significand == ~std::uint64_t{0}) {
    return {std::uint64_t{1} << 63, entry.binary_exponent + 1};
  }
  return {entry.significand + 1, entry.binary_exponent};
}

// 10^K for K >= 0 from the integer P = 10^K: its top 64 bits, rounded to
// nearest with ties to even.
constexpr Pow10Entry positive_power(const FixedBig &power) {
  const int length = power.bit_length();
  const int low = length - 64;
  if (low <= 0) { // exact: the whole integer fits into 64 bits
    return {power.bits_from(0) << -low, low};
  }
  const Pow10Entry entry{power.bits_from(low), low};
  if (!power.bit(low - 1)) {
    return entry;
  }
  if (power.any_bit_below(low - 1) || (entry.significand & 1)) {
    return round_up(entry);
  }
  return entry;
}

// 10^-K for K > 0 from D = 10^K: with 2^(L-1) < D < 2^L the quotient
// q = floor(2^(L+63) / D) has exactly 64 bits, and the remainder decides the
// rounding (never a tie: D has the factor 5).
constexpr Pow10Entry negative_power(const FixedBig &divisor) {
  const int length = divisor.bit_length();
  FixedBig remainder = FixedBig::power_of_two(length - 1); // below D
  std::uint64_t quotient = 0;
  for (int i = 0; i < 64; ++i) {
    remainder.shift_left_one();
    quotient <<= 1;
    if (remainder.compare(divisor) >= 0) {
      remainder.subtract(divisor);
      quotient |= 1;
    }
  }
  const Pow10Entry entry{quotient, -(length + 63)};
  remainder.shift_left_one();
  return remainder.compare(divisor) > 0 ? round_up(entry) : entry;
}

constexpr FixedBig power_of_ten(int exponent) {
  FixedBig power;
  power.limb[0] = 1;
  power.size = 1;
  for (; exponent >= 9; exponent -= 9) {
    power.multiply_small(1000000000);
  }
  for (; exponent > 0; --exponent) {
    power.multiply_small(10);
  }
  return power;
}

constexpr Pow10Entry rounded_power_of_ten(int exponent) {
  return exponent >= 0 ? positive_power(power_of_ten(exponent))
                       : negative_power(power_of_ten(-exponent));
}

// Each entry is a constant expression of its own, which keeps every
// compile-time evaluation small.
template <int K> inline constexpr Pow10Entry rounded_power_of_ten_v = rounded_power_of_ten(K);

template <int... J>
constexpr std::array<Pow10Entry, sizeof...(J)> generate_table(std::integer_sequence<int, J...>) {
  return {rounded_power_of_ten_v<pow10_first_exponent + pow10_exponent_step * J>...};
}

} // namespace pow10_generation

inline constexpr std::array<Pow10Entry, pow10_entry_count> pow10_table =
    pow10_generation::generate_table(std::make_integer_sequence<int, pow10_entry_count>{});

// The entry for 10^K; K must be one of -450, -432, ..., 432.
constexpr Pow10Entry pow10_entry(int decimal_exponent) {
  return pow10_table[(decimal_exponent - pow10_first_exponent) / pow10_exponent_step];
}

} // namespace console
