// Arbitrary bytes (at most a token's 255) through the number conversion.
// Beyond the sanitizers' checks, the result must satisfy what holds for
// every text: a failure gives +0; NaN only as the one quiet pattern; the
// sign follows the sign written; leading blanks change nothing; a finite
// result read back from its 17-digit text is the same double; and a plain
// decimal of at most 19 digits agrees with strtod, which rounds it exactly.
#include "console/text_to_real.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::uint64_t bits(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

void require(bool condition, const char *what, std::string_view text) {
  if (!condition) {
    std::fprintf(stderr, "violated: %s for \"%.*s\"\n", what, static_cast<int>(text.size()),
                 text.data());
    std::abort();
  }
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Whether text is [+-]digits[.digits][(e|E)[+-]digits] with 1 to 19
// significand digits and at most 5 exponent digits.
bool is_short_plain_decimal(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    ++at;
  }
  int digits = 0;
  for (; at < text.size() && is_digit(text[at]); ++at) {
    ++digits;
  }
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && is_digit(text[at]); ++at) {
      ++digits;
    }
  }
  if (digits == 0 || digits > 19) {
    return false;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      ++at;
    }
    int exponent_digits = 0;
    for (; at < text.size() && is_digit(text[at]); ++at) {
      ++exponent_digits;
    }
    if (exponent_digits == 0 || exponent_digits > 5) {
      return false;
    }
  }
  return at == text.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size < 255 ? size : 255);
  const console::RealConversion result = console::convert_text_to_real(text);
  const std::uint64_t result_bits = bits(result.value);

  if (!result.ok) {
    require(result_bits == 0, "failure gives +0", text);
  }
  const bool is_nan = (result_bits & 0x7FFFFFFFFFFFFFFF) > 0x7FF0000000000000;
  if (is_nan) {
    require(result_bits == 0xFFF8000000000000, "the one NaN pattern", text);
  }

  if (result.ok && !is_nan) {
    const std::size_t first = text.find_first_not_of(' ');
    const bool minus = first != std::string::npos && text[first] == '-';
    require((result_bits >> 63) == (minus ? 1u : 0u), "sign as written", text);
  }

  if (text.size() < 255) {
    const console::RealConversion blank_first = console::convert_text_to_real(" " + text);
    require(blank_first.ok == result.ok && bits(blank_first.value) == result_bits,
            "a leading blank changes nothing", text);
  }

  if (result.ok && (result_bits & 0x7FF0000000000000) != 0x7FF0000000000000) {
    char canonical[40];
    std::snprintf(canonical, sizeof canonical, "%.16e", result.value);
    const console::RealConversion again = console::convert_text_to_real(canonical);
    require(again.ok && bits(again.value) == result_bits, "17 digits read back", text);
  }

  if (is_short_plain_decimal(text)) {
    require(result.ok && result_bits == bits(std::strtod(text.c_str(), nullptr)),
            "agrees with strtod", text);
  }
  return 0;
}
