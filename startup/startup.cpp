#include "startup/startup.h"

#include "console/standard_streams.h"
#include "runtime/fp_control.h"
#include "runtime/halt.h"

namespace startup {

extern "C" {
// The top-level wrapper (program_body_wrapper.S): calls `main` under the
// top-level handler.
void run_program_body();

// GCC calls __main at the start of main to run static constructors; the
// system has none, so there is nothing to do.
void __main() {}
}

void run_probe_program(failure::FailureForm form) {
  runtime::reset_fp_control();
  // The exception layer (error hook, reporter, fault conversion) is the
  // exception_layer form; its two pre-built objects are constant data.
  failure::set_failure_form(form);
  runtime::set_exit_report(failure::report_recorded_run_time_error);
  console::open_standard_streams();
  run_program_body();
  runtime::halt(0);
}

} // namespace startup
