#include "console/decimal_rounding.h"

#include "exact_arithmetic.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using exact::Natural;

void expect_exact_rounding(std::uint64_t w, int s) {
  const exact::Decimal17 expected = exact::round_to_17(Natural(w), exact::pow2(s));
  const console::DecimalDigits actual = console::round_to_17_digits(w, s);
  ASSERT_EQ(actual.digits, expected.digits) << "W = " << w << " s = " << s;
  ASSERT_EQ(actual.integer_digits - 1, expected.exponent) << "W = " << w << " s = " << s;
}

TEST(DecimalRounding, HandPickedCases) {
  struct Case {
    std::uint64_t w;
    int s;
    std::uint64_t digits;
    int integer_digits;
  };
  const Case cases[] = {
      {4, 0, 40000000000000000, 1},
      {~std::uint64_t{0}, 0, 18446744073709552, 20},      // 18446744073709551615
      {18446744073709550, 0, 18446744073709550, 17},      // exactly 17 digits
      {184467440737095505, 0, 18446744073709550, 18},     // tie, stays even
      {184467440737095515, 0, 18446744073709552, 18},     // tie, goes up to even
      {184467440737095515 + 1, 0, 18446744073709552, 18}, // just above a tie
      {999999999999999995, 0, 10000000000000000, 19},     // carry past the first digit
      {(std::uint64_t{1234567890123456} << 2) | 1, 2, 12345678901234562, 16}, // .25
      {(std::uint64_t{1234567890123456} << 2) | 3, 2, 12345678901234568, 16}, // .75
      {std::uint64_t{5} << 60, 61, 25000000000000000, 1},                     // 2.5
  };
  for (const Case &c : cases) {
    const console::DecimalDigits d = console::round_to_17_digits(c.w, c.s);
    EXPECT_EQ(d.digits, c.digits) << "W = " << c.w << " s = " << c.s;
    EXPECT_EQ(d.integer_digits, c.integer_digits) << "W = " << c.w << " s = " << c.s;
    expect_exact_rounding(c.w, c.s);
  }
}

TEST(DecimalRounding, RandomDyadicValues) {
  std::mt19937_64 random(7);
  for (int trial = 0; trial < 40000; ++trial) {
    const int s = static_cast<int>(random() % 62);
    std::uint64_t w = random() >> (random() % 60);
    if ((w >> s) == 0) {
      w |= std::uint64_t{1} << s;
    }
    expect_exact_rounding(w, s);
  }
}

// Exact ties: S = (2H + 1) / 2 * 10^(P - 17) with 2H + 1 an odd multiple of
// 5^(17 - P), so that W = S * 2^s is an integer; W and its neighbours must
// round as the exact rational does.
TEST(DecimalRounding, ExactTiesAndTheirNeighbours) {
  std::mt19937_64 random(11);
  int ties = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    const int p = 1 + static_cast<int>(random() % 20);
    const int n = 17 - p;
    const std::uint64_t h = 10000000000000000 + random() % 90000000000000000;
    std::uint64_t odd = 2 * h + 1;
    if (n > 0) {
      std::uint64_t unit = 1;
      for (int i = 0; i < n; ++i) {
        unit *= 5;
      }
      odd = odd - odd % (2 * unit) + unit; // an odd multiple of 5^n
      if (odd < 2 * 10000000000000000 + 1 || odd >= 2 * 100000000000000000) {
        continue;
      }
    }
    const int s = static_cast<int>(random() % 62);
    // W = odd * 2^s * 10^(p - 17) / 2.
    Natural num = Natural(odd).shifted_left(s);
    Natural den(2);
    if (n >= 0) {
      den = den * exact::pow10(n);
    } else {
      num = num * exact::pow10(-n);
    }
    Natural w, remainder;
    divide(num, den, w, remainder);
    if (!remainder.is_zero() || w.bit_length() > 64) {
      continue;
    }
    ++ties;
    const std::uint64_t tie = w.to_u64();
    for (const int delta : {-1, 0, 1}) {
      if ((delta < 0 && tie == 0) || (delta > 0 && tie == ~std::uint64_t{0})) {
        continue;
      }
      const std::uint64_t candidate = tie + static_cast<std::uint64_t>(delta);
      if ((candidate >> s) != 0) {
        expect_exact_rounding(candidate, s);
      }
    }
  }
  EXPECT_GT(ties, 1000); // the construction must actually reach ties
}

} // namespace
