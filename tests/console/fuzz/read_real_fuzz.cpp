// Arbitrary deliveries through the input stream: Read real and Skip line in
// turn must end, keep their positions inside the buffer and never touch
// memory outside it (the sanitizers watch the rest).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/text_stream.h"

namespace {

// The fuzz input is a script of deliveries. Each starts with a control byte:
// 0xF0 and above make the read fail with the error in the next byte (109
// included, which is end of input); otherwise the control byte is the number
// of bytes that follow and are delivered (0 delivers end of input once).
struct Script {
  const std::uint8_t *data;
  std::size_t size;
  std::size_t at = 0;
};

console::ReadOutcome scripted_read(void *handle, std::uint8_t *buffer, std::uint32_t capacity) {
  auto &script = *static_cast<Script *>(handle);
  if (capacity != console::stream_buffer_size)
    std::abort();
  if (script.at >= script.size)
    return console::ReadOutcome{true, 0, 0};
  std::uint8_t control = script.data[script.at++];
  if (control >= 0xF0) {
    std::uint32_t error = script.at < script.size ? script.data[script.at++] : 109;
    return console::ReadOutcome{false, 0, error};
  }
  std::size_t count = control;
  if (count > script.size - script.at)
    count = script.size - script.at;
  for (std::size_t i = 0; i < count; ++i)
    buffer[i] = script.data[script.at + i];
  script.at += count;
  return console::ReadOutcome{true, static_cast<std::uint32_t>(count), 0};
}

bool no_write(void *, const std::uint8_t *, std::uint32_t, std::uint32_t *) {
  std::abort(); // the input stream never writes
}

void check_positions(const console::TextStream &stream) {
  if (stream.end > console::stream_buffer_size || stream.position > stream.end)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  Script script{data, size};
  console::TextStream input;
  console::open_input_stream(input, console::Channel{&script, scripted_read, no_write});
  // The mark is never consumed, so a run may stand still on it; the bound
  // only keeps such a run short. Every statement itself must return.
  for (std::size_t round = 0; round < size + 4; ++round) {
    console::pending_io_error() = 0;
    (void)console::read_real(input);
    check_positions(input);
    console::pending_io_error() = 0;
    console::skip_line(input);
    check_positions(input);
  }
  console::pending_io_error() = 0;
  return 0;
}
