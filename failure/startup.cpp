#include "failure/startup.h"

#include "console/standard_streams.h"
#include "failure/fp_control.h"
#include "failure/halt.h"

extern "C" {
void run_program_body();

// GCC calls __main at the start of main to run static constructors; the
// system has none, so there is nothing to do.
void __main() {}
}

void run_probe_program(FailureForm /*form*/) {
  reset_fp_control();
  console::open_standard_streams();
  run_program_body();
  halt(0);
}
