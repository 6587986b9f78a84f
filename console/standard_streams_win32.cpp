// The standard text streams on the three Windows standard handles, read and
// written with ReadFile and WriteFile whatever the handle is (console, file
// or pipe).
#include <windows.h>

#include "console/standard_streams.h"

namespace console {

namespace {

ReadOutcome read_handle(void *handle, std::uint8_t *buffer, std::uint32_t capacity) {
  DWORD delivered = 0;
  if (!ReadFile(static_cast<HANDLE>(handle), buffer, capacity, &delivered, nullptr)) {
    return ReadOutcome{false, 0, static_cast<std::uint32_t>(GetLastError())};
  }
  return ReadOutcome{true, static_cast<std::uint32_t>(delivered), 0};
}

bool write_handle(void *handle, const std::uint8_t *bytes, std::uint32_t count,
                  std::uint32_t *written) {
  DWORD done = 0;
  BOOL ok = WriteFile(static_cast<HANDLE>(handle), bytes, count, &done, nullptr);
  *written = static_cast<std::uint32_t>(done);
  return ok != 0;
}

Channel handle_channel(DWORD which) {
  return Channel{GetStdHandle(which), read_handle, write_handle};
}

} // namespace

void open_standard_streams() {
  StandardStreams &streams = standard_streams();
  open_input_stream(streams.input, handle_channel(STD_INPUT_HANDLE));
  open_output_stream(streams.output, handle_channel(STD_OUTPUT_HANDLE));
  open_output_stream(streams.std_output, handle_channel(STD_OUTPUT_HANDLE));
  open_output_stream(streams.error_output, handle_channel(STD_ERROR_HANDLE));
  open_output_stream(streams.std_error, handle_channel(STD_ERROR_HANDLE));
}

} // namespace console
