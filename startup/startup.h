#pragma once
// Start-up common to both probe programs.
#include "failure/failure_road.h"

namespace startup {

// Floating-point control, the failure form and the exit report, the standard
// streams, then the program body `main` under the top-level handler, then
// the exit sequence with status 0. Never returns.
[[noreturn]] void run_probe_program(failure::FailureForm form);

} // namespace startup
