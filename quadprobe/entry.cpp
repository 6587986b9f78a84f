// The image entry point of Quadprobe: start-up with the exception layer,
// then the program body, then the exit sequence.
#include "startup/startup.h"

extern "C" [[noreturn]] void quadprobe_entry() {
  startup::run_probe_program(failure::FailureForm::exception_layer);
}
