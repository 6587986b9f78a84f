// Entry points of the two failure test programs: one in the exception-layer
// form, one in the plain form.
#include "failure/startup.h"

extern "C" [[noreturn]] void failure_probe_layer_entry() {
  run_probe_program(FailureForm::exception_layer);
}

extern "C" [[noreturn]] void failure_probe_plain_entry() {
  run_probe_program(FailureForm::plain);
}
