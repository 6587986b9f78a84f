#pragma once
// The five standard text streams of a probe program: one input stream on
// standard input, two output streams on standard output (the dialogue's and
// the one the reports use) and two on standard error.
#include "console/text_stream.h"

namespace console {

struct StandardStreams {
  TextStream input;        // standard input, read mode
  TextStream output;       // the dialogue's output, standard output
  TextStream std_output;   // second stream on standard output (plain fault report)
  TextStream error_output; // the error output, standard error
  TextStream std_error;    // second stream on standard error
};

StandardStreams &standard_streams();

// Windows only: takes the three handles from GetStdHandle and opens the streams.
void open_standard_streams();

// Writes out every output stream that is open for writing (exit sequence).
void flush_standard_outputs();

} // namespace console
