#pragma once
#include <string_view>

namespace console {

struct RealConversion {
  double value; // +0 when the conversion fails
  bool ok;
};

// Converts the text of one number token (at most 255 bytes) to a double:
// optional sign, decimal digits with an optional point and exponent part, or
// the words Inf and Nan in any letter case. Never depends on a locale.
RealConversion convert_text_to_real(std::string_view text);

} // namespace console
