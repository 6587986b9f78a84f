#pragma once
#include <cstdint>

// Halt: sets the exit status and runs the exit sequence (plain run-time
// error report if one is recorded, flush of the four output streams,
// ExitProcess). Never returns.
[[noreturn]] void halt(std::uint16_t exit_status);
