// Quadprobe: asks for q, prints the standard normal probability Phi(q) and
// waits for one more line. Every console step is followed by the I/O check,
// which ends the run with the failure report when the step failed.
//
// Each statement of the dialogue stands on one source line together with the
// I/O checks of its steps: a failure report names the return address of the
// check, and that address then lies inside the statement that failed (for a
// malformed number, on the line of the read statement).
#include <string_view>

#include "console/real_to_text.h"
#include "console/standard_streams.h"
#include "console/text_stream.h"
#include "core/utrapeze.h"
#include "failure/io_check.h"

double Q = 0.0;
double SURFACE = 0.0;

int main() {
  console::TextStream &out = console::standard_streams().output;
  console::TextStream &in = console::standard_streams().input;
  char text[console::real_text_length];
  // clang-format off
  console::write_text(out, std::string_view("q = ", 4), 0); io_check(); console::flush_output(out); io_check();
  Q = console::read_real(in); io_check(); console::skip_line(in); io_check();
  SURFACE = FNORM(Q);
  console::write_text(out, std::string_view("Surface = ", 10), 0); io_check(); console::convert_real_to_text(SURFACE, text); console::write_text(out, std::string_view(text, sizeof text), 0); io_check(); console::write_line_end(out); io_check();
  console::skip_line(in); io_check();
  // clang-format on
  return 0;
}
