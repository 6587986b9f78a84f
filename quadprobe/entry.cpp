// The image entry point of Quadprobe: the core's CPU detection, start-up
// with the exception layer, then the program body, then the exit sequence.
#include "core/dispatch/cpu_features.h"
#include "startup/startup.h"

extern "C" [[noreturn]] void quadprobe_entry() {
  // Which walk paths the CPU runs, found once before FNORM's first call.
  utrapeze::detect_cpu_walk_paths();
  startup::run_probe_program(failure::FailureForm::kExceptionLayer);
}
