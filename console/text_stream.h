#pragma once
// Text streams over an abstract byte channel: 256-byte buffers, modes, the
// pending I/O error, and the read and write statements of the dialogue.
// The logic is portable; on Windows the channel is a standard handle used
// through ReadFile and WriteFile (standard_streams.h), in tests a fake.
#include <cstdint>
#include <string_view>

namespace console {

enum class StreamMode : std::uint8_t { closed, read, write };

inline constexpr std::uint32_t stream_buffer_size = 256;

// The end-of-input mark: counts as end of input wherever a byte is examined,
// and is never consumed.
inline constexpr std::uint8_t end_of_input_mark = 26;

struct ReadOutcome {
  bool ok;               // false: the read failed with os_error
  std::uint32_t count;   // bytes delivered (0 with ok = end of input)
  std::uint32_t os_error;
};

// One channel under a stream. read delivers up to capacity bytes; write
// reports whether it succeeded and how many bytes it wrote.
struct Channel {
  void *handle;
  ReadOutcome (*read)(void *handle, std::uint8_t *buffer, std::uint32_t capacity);
  bool (*write)(void *handle, const std::uint8_t *bytes, std::uint32_t count,
                std::uint32_t *written);
};

struct TextStream {
  StreamMode mode = StreamMode::closed;
  Channel channel{};
  std::uint32_t position = 0; // input: read position; output: fill position
  std::uint32_t end = 0;      // input: bytes delivered by the last refill
  std::uint8_t buffer[stream_buffer_size]{};
};

// The pending I/O error of the calling thread; 0 when clear. The probe
// programs have one thread, so one variable serves.
std::uint16_t &pending_io_error();

// Output statements. All but flush_output do nothing while an I/O error is pending.
void write_text(TextStream &stream, std::string_view text, std::int32_t width);
void write_line_end(TextStream &stream);
void flush_output(TextStream &stream);

// Input statements.
double read_real(TextStream &stream);
void skip_line(TextStream &stream);

} // namespace console
