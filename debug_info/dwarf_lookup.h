#pragma once
// Resolves a code address to routine name, source line and file name from
// DWARF (versions 2 to 4, as GCC writes it with -gdwarf-4): the routine
// ranges of DW_TAG_subprogram entries and the line-number programs. Works on
// byte spans only; any damaged or truncated input makes the lookup give up
// for the part concerned, never read out of bounds or loop.
#include <cstdint>

#include "debug_info/pe_debug_sections.h"
#include "debug_info/source_position.h"

namespace debug_info {

// Looks up `address` (an address in the debug information's own terms, that
// is relative to DebugSections::image_base). Returns false when neither a
// routine range nor a line entry holds the address; the strings of the
// position point into the section bytes.
bool lookup_source_position(const DebugSections &sections, std::uint64_t address,
                            SourcePosition &position);

} // namespace debug_info
