#pragma once
// The I/O check that follows every console statement of the probe programs.

extern "C" {
// Returns at once while the pending I/O error is 0; otherwise clears it and
// raises run-time error N at its own return address (inside the statement
// that failed) and the caller's frame. A real call (written in assembly in
// io_check.S), so that the return address and the caller frame exist.
void io_check();
}

// The I/O check as a program body writes it after a console statement: the
// call, then one instruction of the same source line. The return address of
// the check, which the failure report names, then lies on the line of the
// statement that failed; after a bare call it would lie on the next one.
#define IO_CHECK()                                                                                 \
  do {                                                                                             \
    io_check();                                                                                    \
    __asm__ volatile("nop");                                                                       \
  } while (0)
