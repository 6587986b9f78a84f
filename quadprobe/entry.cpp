// The image entry point of Quadprobe: start-up with the exception layer,
// then the program body, then the exit sequence.
#include "failure/startup.h"

extern "C" [[noreturn]] void quadprobe_entry() {
  run_probe_program(FailureForm::exception_layer);
}
