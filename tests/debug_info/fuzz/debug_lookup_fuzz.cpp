// Fuzzes the debug-information lookup with whole module files: seeded with
// the fixture module, mutated anywhere (headers, section table, DWARF). The
// lookup must not crash, read out of bounds or hang, whatever the bytes.
#include "debug_info/dwarf_lookup.h"
#include "debug_info/pe_debug_sections.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  debug_info::DebugSections sections;
  if (!debug_info::find_debug_sections({data, size}, sections))
    return 0;
  // Code addresses of a small image at its base, and a few far away.
  for (std::uint64_t offset = 0x1000; offset < 0x1400; offset += 5) {
    debug_info::SourcePosition position;
    debug_info::lookup_source_position(sections, sections.image_base + offset, position);
  }
  debug_info::SourcePosition position;
  debug_info::lookup_source_position(sections, 0, position);
  debug_info::lookup_source_position(sections, ~std::uint64_t{0}, position);
  return 0;
}
