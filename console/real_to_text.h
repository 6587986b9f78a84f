#pragma once

namespace console {

inline constexpr int real_text_length = 24;

// Writes the 24-character scientific text of v into out (no terminator):
// sign position, 17 significant digits with a point after the first, "E",
// exponent sign and three exponent digits; fixed texts for infinities and NaN.
void convert_real_to_text(double v, char out[real_text_length]);

} // namespace console
