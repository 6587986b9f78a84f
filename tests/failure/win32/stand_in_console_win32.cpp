// A minimal stand-in for the console streams, used by the failure test
// programs only while the console pieces are not in the tree: output
// statements over WriteFile with the pending I/O error 101 on failure.
#include <windows.h>

#include "console/standard_streams.h"
#include "console/text_stream.h"

namespace console {
namespace {
StandardStreams streams;
std::uint16_t pending = 0;

void write_out(TextStream &stream) {
  if (stream.position == 0)
    return;
  DWORD written = 0;
  if (!WriteFile(stream.channel.handle, stream.buffer, stream.position, &written, nullptr) ||
      written != stream.position)
    pending = 101;
  stream.position = 0;
}

void append(TextStream &stream, std::string_view text) {
  for (char c : text) {
    if (stream.position == stream_buffer_size)
      write_out(stream);
    stream.buffer[stream.position++] = static_cast<std::uint8_t>(c);
  }
}

void open_output(TextStream &stream, DWORD which) {
  stream.mode = StreamMode::write;
  stream.channel.handle = GetStdHandle(which);
}
} // namespace

std::uint16_t &pending_io_error() {
  return pending;
}
StandardStreams &standard_streams() {
  return streams;
}

void open_standard_streams() {
  streams.input.mode = StreamMode::read;
  streams.input.channel.handle = GetStdHandle(STD_INPUT_HANDLE);
  open_output(streams.output, STD_OUTPUT_HANDLE);
  open_output(streams.std_output, STD_OUTPUT_HANDLE);
  open_output(streams.error_output, STD_ERROR_HANDLE);
  open_output(streams.std_error, STD_ERROR_HANDLE);
}

void write_text(TextStream &stream, std::string_view text, std::int32_t width) {
  if (pending != 0)
    return;
  for (std::int32_t pad = static_cast<std::int32_t>(text.size()); pad < width; ++pad)
    append(stream, " ");
  append(stream, text);
}

void write_line_end(TextStream &stream) {
  if (pending != 0)
    return;
  append(stream, "\r\n");
  flush_output(stream);
}

void flush_output(TextStream &stream) {
  write_out(stream);
}

void flush_standard_outputs() {
  for (TextStream *s :
       {&streams.output, &streams.std_output, &streams.error_output, &streams.std_error})
    if (s->mode == StreamMode::write)
      write_out(*s);
}

double read_real(TextStream &) {
  return 0;
}
void skip_line(TextStream &) {}

} // namespace console
