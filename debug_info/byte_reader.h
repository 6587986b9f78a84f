#pragma once
// Bounds-checked little-endian reading over a byte span. A read past the end
// yields 0 and marks the reader failed; callers check failed() at the points
// where a damaged input must stop the work.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace debug_info {

struct ByteSpan {
  const std::uint8_t *data = nullptr;
  std::size_t size = 0;

  // The sub-span [offset, offset + length), clipped to this span.
  ByteSpan slice(std::size_t offset, std::size_t length) const {
    if (offset > size)
      return {};
    if (length > size - offset)
      length = size - offset;
    return {data + offset, length};
  }
};

class ByteReader {
public:
  explicit ByteReader(ByteSpan span, std::size_t position = 0)
      : span_(span), position_(position), failed_(position > span.size) {}

  bool failed() const { return failed_; }
  bool at_end() const { return failed_ || position_ >= span_.size; }
  std::size_t position() const { return position_; }
  std::size_t remaining() const { return failed_ ? 0 : span_.size - position_; }

  void seek(std::size_t position) {
    if (position > span_.size)
      failed_ = true;
    else
      position_ = position;
  }
  void skip(std::uint64_t count) {
    if (failed_ || count > span_.size - position_)
      failed_ = true;
    else
      position_ += static_cast<std::size_t>(count);
  }

  std::uint64_t fixed(std::uint32_t byte_count); // 1 to 8 bytes
  std::uint8_t u8() { return static_cast<std::uint8_t>(fixed(1)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(fixed(2)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(fixed(4)); }
  std::uint64_t u64() { return fixed(8); }
  std::uint64_t uleb128();
  std::int64_t sleb128();
  // A NUL-terminated string; empty and failed when no NUL ends it.
  std::string_view c_string();

private:
  ByteSpan span_;
  std::size_t position_;
  bool failed_;
};

} // namespace debug_info
