#pragma once
#include <cstdint>

// The floating-point control state of one thread, as the library captures it
// from the loading thread and hands it on to threads started later.
struct FpState {
  std::uint16_t x87_control; // the x87 control word
  std::uint32_t mxcsr;       // the whole MXCSR, control and status bits
};

// Reads the calling thread's x87 control word and MXCSR.
FpState read_fp_state();

// Reinitialises the calling thread's floating-point unit from `state`: the
// x87 unit is initialised (status flags cleared, register stack emptied),
// then the x87 control word and the MXCSR are loaded.
void load_fp_state(const FpState &state);
