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
//
// Not correctly rounded, on purpose: the digits are first rounded to 19
// significant ones (the 20th and a sticky flag for the rest decide), and that
// decimal value is then rounded exactly to the nearest double
// (decimal_to_binary64.h). A token of more than 19 significant digits can
// therefore read as the neighbour of its nearest double; this is the reading
// the programs have always done (pinned by the test
// TextToReal.TokensAroundMidpointsBetweenAdjacentDoubles).
RealConversion convert_text_to_real(std::string_view text);

} // namespace console
