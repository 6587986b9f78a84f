// The accepted forms of a number token, the failing ones, and the values at
// the edges (signed zeros, infinities, NaN, overflow and underflow limits),
// each compared by bit pattern.
#include "console/text_to_real.h"

#include "exact_decimal_oracle.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

std::uint64_t bits(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

constexpr std::uint64_t positive_zero = 0;
constexpr std::uint64_t negative_zero = 0x8000000000000000;
constexpr std::uint64_t positive_infinity = 0x7FF0000000000000;
constexpr std::uint64_t negative_infinity = 0xFFF0000000000000;
constexpr std::uint64_t nan_with_sign = 0xFFF8000000000000;
constexpr std::uint64_t smallest_subnormal = 1;
constexpr std::uint64_t largest_finite = 0x7FEFFFFFFFFFFFFF;

struct Row {
  std::string text;
  bool ok;
  std::uint64_t expected;
};

void expect_rows(const std::vector<Row> &rows) {
  for (const Row &row : rows) {
    const console::RealConversion result = console::convert_text_to_real(row.text);
    EXPECT_EQ(result.ok, row.ok) << '"' << row.text << '"';
    EXPECT_EQ(bits(result.value), row.expected) << std::hex << '"' << row.text << '"';
  }
}

TEST(TextToReal, AcceptedForms) {
  expect_rows({
      {"1.5", true, bits(1.5)},
      {"-2.5e-1", true, bits(-0.25)},
      {"7", true, bits(7.0)},
      {"+7", true, bits(7.0)},
      {".5", true, bits(0.5)},
      {"5.", true, bits(5.0)},
      {"007", true, bits(7.0)},
      {"   12", true, bits(12.0)},
      {" -3", true, bits(-3.0)},
      {"1E5", true, bits(1e5)},
      {"1e+05", true, bits(1e5)},
      {"25e-1", true, bits(2.5)},
      {"0.000123", true, bits(0.000123)},
      {"000.000123e3", true, bits(0.123)},
      {"123456789012345678", true, bits(123456789012345678.0)},
      {"0.1", true, bits(0.1)},
      {"3.141592653589793238", true, bits(3.141592653589793238)},
      {"1e+", true, bits(1.0)},
      {"1e-", true, bits(1.0)},
      {"-1e-", true, bits(-1.0)},
      {"1.0000000000000000000000000001", true, bits(1.0)},
  });
}

TEST(TextToReal, ZeroForms) {
  expect_rows({
      {".", true, positive_zero},
      {"-.", true, negative_zero},
      {"+.", true, positive_zero},
      {"e5", true, positive_zero},
      {"-e5", true, negative_zero},
      {".e1", true, positive_zero},
      {"E+", true, positive_zero},
      {"e-", true, positive_zero},
      {"0", true, positive_zero},
      {"-0", true, negative_zero},
      {"-0.000e-5", true, negative_zero},
      {"000000000000000000000000000000.0000000000000000000", true, positive_zero},
      {"0e99999999", true, positive_zero},
      {"-0e99999999", true, negative_zero},
  });
}

TEST(TextToReal, Words) {
  expect_rows({
      {"inf", true, positive_infinity},
      {"INF", true, positive_infinity},
      {"+iNf", true, positive_infinity},
      {"-Inf", true, negative_infinity},
      {"  -inf", true, negative_infinity},
      {"nan", true, nan_with_sign},
      {"NaN", true, nan_with_sign},
      {"-nan", true, nan_with_sign},
      {"+NAN", true, nan_with_sign},
      {"Infinity", false, positive_zero},
      {"-infinity", false, positive_zero},
      {"in", false, positive_zero},
      {"na", false, positive_zero},
      {"infx", false, positive_zero},
      {"nan0", false, positive_zero},
      {"inf ", false, positive_zero},
      {"nan(1)", false, positive_zero},
      {"--inf", false, positive_zero},
  });
}

TEST(TextToReal, FailingForms) {
  expect_rows({
      {"", false, positive_zero},
      {"   ", false, positive_zero},
      {"+", false, positive_zero},
      {"-", false, positive_zero},
      {"1e", false, positive_zero},
      {"-1E", false, positive_zero},
      {"e", false, positive_zero},
      {".e", false, positive_zero},
      {"1,5", false, positive_zero},
      {"0x10", false, positive_zero},
      {"0x1p3", false, positive_zero},
      {"$10", false, positive_zero},
      {"1.5abc", false, positive_zero},
      {"--1", false, positive_zero},
      {"+-1", false, positive_zero},
      {"-+1", false, positive_zero},
      {"1.2.3", false, positive_zero},
      {"..", false, positive_zero},
      {"1e5.", false, positive_zero},
      {"1e5e5", false, positive_zero},
      {"1e+-5", false, positive_zero},
      {"1e--5", false, positive_zero},
      {"1ex", false, positive_zero},
      {"1 ", false, positive_zero},
      {"1 2", false, positive_zero},
      {"\t1", false, positive_zero},
      {"1_000", false, positive_zero},
      {"1'000", false, positive_zero},
      {"\xC2\xA0"
       "1",
       false, positive_zero},
      {"1\xC2\xA0", false, positive_zero},
      {"1\xFF", false, positive_zero},
      {std::string("1\0", 2), false, positive_zero},
  });
}

TEST(TextToReal, OverflowAndUnderflowEdges) {
  expect_rows({
      {"1e400", true, positive_infinity},
      {"-1e400", true, negative_infinity},
      {"1e-400", true, positive_zero},
      {"-1e-400", true, negative_zero},
      {"4.9e-324", true, smallest_subnormal},
      {"-4.9e-324", true, negative_zero | smallest_subnormal},
      {"2.4e-324", true, positive_zero},
      {"2.5e-324", true, smallest_subnormal},
      {"2.2250738585072014e-308", true, 0x0010000000000000},
      {"2.2250738585072009e-308", true, 0x000FFFFFFFFFFFFF},
      {"1.7976931348623157e308", true, largest_finite},
      {"1.797693134862315807e308", true, largest_finite},
      {"1.797693134862315808e308", true, positive_infinity},
      {"-1.797693134862315808e308", true, negative_infinity},
      {"1e99999999", true, positive_infinity},
      {"-1e99999999", true, negative_infinity},
      {"1e-99999999", true, positive_zero},
      {"1e308", true, bits(1e308)},
      {"1e309", true, positive_infinity},
      {"1e-323", true, 2},
  });
}

// Exponent accumulation and clamping: the exponent part stops growing at
// 100000, and a decimal exponent of +-1000 or beyond decides the result
// before any digit does.
TEST(TextToReal, ExponentClamping) {
  const std::string hundred_zero_fraction = "0." + std::string(100, '0') + "1";
  expect_rows({
      // 10^-101 times 10^100000, 10^99999 and 10^409.
      {hundred_zero_fraction + "e100000", true, positive_infinity},
      {hundred_zero_fraction + "e99999", true, positive_infinity},
      {hundred_zero_fraction + "e409", true, bits(1e308)},
      // Digits after the exponent part has stopped growing are still read.
      {"1e1000000000000000000000000000000", true, positive_infinity},
      {"1e-1000000000000000000000000000000", true, positive_zero},
      {"1e0000000000000000000000000000005", true, bits(1e5)},
      // N at and next to 1000 and -1000 (0.001e1001: N = 998; 1000e-1003: N = -1003).
      {"0.001e1003", true, positive_infinity},
      {"1000e-1000", true, positive_zero},
      {"-1e-1000", true, negative_zero},
      {"1e-999", true, positive_zero},
      {"0.001e1001", true, positive_infinity},
      {"1000e-1003", true, positive_zero},
      {"1e999", true, positive_infinity},
      {"100000000000000000000000e-1020", true, positive_zero},
      {"-" + std::string(30, '1') + "e-1000", true, negative_zero},
  });
  // Longer than a token can be, so that the fraction's zeros balance an
  // exponent part of 100000: the exponent part stops there and clamps to
  // infinity, one below it it does not.
  const std::string long_fraction = "0." + std::string(99999, '0') + "1";
  EXPECT_EQ(bits(console::convert_text_to_real(long_fraction + "e100000").value),
            positive_infinity);
  EXPECT_EQ(bits(console::convert_text_to_real(long_fraction + "e99999").value), bits(0.1));
  EXPECT_EQ(bits(console::convert_text_to_real(long_fraction + "e100001").value),
            positive_infinity);
  EXPECT_EQ(bits(console::convert_text_to_real(long_fraction + "e-99999").value), positive_zero);
  // Integer digits beyond the 19th raise the exponent: 30 digits, then
  // e-1010 leaves N = 11 - 1010 = -999, which is not clamped but still
  // far below the smallest subnormal.
  EXPECT_EQ(bits(console::convert_text_to_real(std::string(30, '9') + "e-1010").value), 0u);
  // 30 digits times 10^970: N = 11 + 970 >= 1000 gives infinity even though
  // the exponent part alone is below 1000.
  EXPECT_EQ(bits(console::convert_text_to_real("1" + std::string(29, '0') + "e989").value),
            positive_infinity);
}

// The significand carries the first 19 significant digits, rounded by the
// 20th; 19 nines round up to 10^19, which still fits the significand.
TEST(TextToReal, SignificandRounding) {
  // Around 10^18 doubles lie 128 apart and 10^18 has an even significand, so
  // M and M + 1 give different doubles where M + 1 - 64 crosses a midpoint:
  // each row tells the 20th digit's rule from its alternatives (a 5 with
  // nothing after it rounds M to even, not away; any later digit that is
  // not 0 rounds up).
  const struct {
    const char *text;
    std::uint64_t rounded_m;   // M as the rule rounds it
    std::uint64_t otherwise_m; // M as the nearest other rule would
  } ties[] = {
      {"1000000000000000064.5", 1000000000000000064u, 1000000000000000065u},
      {"1000000000000000064.50000000000000001", 1000000000000000065u, 1000000000000000064u},
      {"1000000000000000191.5", 1000000000000000192u, 1000000000000000191u},
  };
  for (const auto &tie : ties) {
    ASSERT_NE(oracle::nearest_binary64_bits(tie.rounded_m, 0),
              oracle::nearest_binary64_bits(tie.otherwise_m, 0))
        << tie.text;
    EXPECT_EQ(bits(console::convert_text_to_real(tie.text).value),
              oracle::nearest_binary64_bits(tie.rounded_m, 0))
        << tie.text;
  }
  expect_rows({
      {"9999999999999999999999999999999999999", true, bits(1e37)},
      {"0.000000000000000000099999999999999999999", true, bits(1e-19)},
  });
  // 255 ones, the length that reading a token keeps: the first 19 ones
  // times 10^236 (the 20th digit, 1, rounds down).
  const std::string ones(255, '1');
  const std::uint64_t expected = oracle::nearest_binary64_bits(1111111111111111111u, 236);
  EXPECT_EQ(bits(std::strtod("1111111111111111111e236", nullptr)), expected);
  const console::RealConversion result = console::convert_text_to_real(ones);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(bits(result.value), expected);
}

} // namespace
