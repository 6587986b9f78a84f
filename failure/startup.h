#pragma once
// Start-up common to both probe programs.

enum class FailureForm {
  exception_layer, // Quadprobe: every failure becomes an unhandled exception (exit 217)
  plain,           // Libprobe: "Runtime error N at $..." with N as exit status
};

// Floating-point control, module initialisation, the standard streams, then
// the program body `main` under the top-level handler, then the exit
// sequence with status 0. Never returns.
[[noreturn]] void run_probe_program(FailureForm form);
