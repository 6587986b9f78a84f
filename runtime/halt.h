#pragma once
#include <cstdint>

namespace runtime {

// A report that the exit sequence writes before the streams are flushed (the
// failure road's plain run-time error report, when one is recorded). It is
// handed in by start-up, so that the exit sequence needs nothing of the
// failure road and the failure road can halt.
using ExitReport = void (*)();
void set_exit_report(ExitReport report);

// Halt: sets the exit status and runs the exit sequence (the exit report if
// one is set, flush of the four output streams, ExitProcess). Never returns.
[[noreturn]] void halt(std::uint16_t exit_status);

} // namespace runtime
