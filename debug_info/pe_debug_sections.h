#pragma once
// Finds the DWARF sections in the file image of a PE module (program or DLL)
// by the section table, long section names included (GNU ld stores names
// longer than 8 characters as "/N", an offset into the COFF string table).
#include <cstdint>

#include "debug_info/byte_reader.h"

namespace debug_info {

struct DebugSections {
  std::uint64_t image_base = 0; // the preferred base the debug addresses refer to
  ByteSpan info;
  ByteSpan abbrev;
  ByteSpan line;
  ByteSpan str;
  ByteSpan ranges;
};

// False when the bytes are no PE32+ image. Missing debug sections stay empty.
bool find_debug_sections(ByteSpan file, DebugSections &sections);

} // namespace debug_info
