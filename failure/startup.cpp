#include "failure/startup.h"

#include "console/standard_streams.h"
#include "failure/failure_road.h"
#include "failure/fp_control.h"
#include "failure/halt.h"

extern "C" {
void run_program_body();

// GCC calls __main at the start of main to run static constructors; the
// system has none, so there is nothing to do.
void __main() {}
}

void run_probe_program(FailureForm form) {
  reset_fp_control();
  // The exception layer (error hook, reporter, fault conversion) is the
  // exception_layer form; its two pre-built objects are constant data.
  failure::set_failure_form(form);
  console::open_standard_streams();
  run_program_body();
  halt(0);
}
