#include "debug_info/byte_reader.h"

namespace debug_info {

std::uint64_t ByteReader::fixed(std::uint32_t byte_count) {
  if (failed_ || byte_count == 0 || byte_count > 8 || byte_count > span_.size - position_) {
    failed_ = true;
    return 0;
  }
  std::uint64_t value = 0;
  for (std::uint32_t i = 0; i < byte_count; ++i)
    value |= static_cast<std::uint64_t>(span_.data[position_ + i]) << (8 * i);
  position_ += byte_count;
  return value;
}

std::uint64_t ByteReader::uleb128() {
  std::uint64_t value = 0;
  for (std::uint32_t shift = 0;; shift += 7) {
    if (failed_ || position_ >= span_.size) {
      failed_ = true;
      return 0;
    }
    const std::uint8_t byte = span_.data[position_++];
    if (shift < 64)
      value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0)
      return value;
  }
}

std::int64_t ByteReader::sleb128() {
  std::uint64_t value = 0;
  std::uint32_t shift = 0;
  std::uint8_t byte = 0;
  do {
    if (failed_ || position_ >= span_.size) {
      failed_ = true;
      return 0;
    }
    byte = span_.data[position_++];
    if (shift < 64)
      value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    shift += 7;
  } while (byte & 0x80);
  if (shift < 64 && (byte & 0x40))
    value |= ~std::uint64_t{0} << shift;
  return static_cast<std::int64_t>(value);
}

std::string_view ByteReader::c_string() {
  if (failed_)
    return {};
  for (std::size_t end = position_; end < span_.size; ++end) {
    if (span_.data[end] != 0)
      continue;
    std::string_view text(reinterpret_cast<const char *>(span_.data + position_), end - position_);
    position_ = end + 1;
    return text;
  }
  failed_ = true;
  return {};
}

} // namespace debug_info
