#pragma once
// What the debug information says about a code address.
#include <cstdint>
#include <string_view>

namespace debug_info {

// An empty routine means no routine's code range holds the address; has_line
// false means the line table has no entry for it.
struct SourcePosition {
  std::string_view routine;
  bool has_line = false;
  std::uint32_t line = 0;
  std::string_view file;
};

} // namespace debug_info
