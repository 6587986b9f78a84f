#pragma once
// The I/O check that follows every console statement of the probe programs.

extern "C" {
// Returns at once while the pending I/O error is 0; otherwise clears it and
// raises run-time error N at its own return address (inside the statement
// that failed) and the caller's frame. A real call (written in assembly in
// top_level_wrapper.S), so that the return address and the caller frame exist.
void io_check();
}
