#pragma once
// The calling thread's floating-point control state as the walk reads it to
// choose a path: MXCSR on x86-64, FPCR on AArch64.

namespace utrapeze {

// Whether the state is the one the fast paths rely on: round to nearest,
// subnormals neither flushed nor read as zero, and the precision, underflow
// and denormal exceptions untrapped (x86-64: MXCSR's rounding field 0, FTZ
// and DAZ clear, those three masks set, which the probe programs' MXCSR
// has; AArch64: FPCR's RMode 0, FZ, FIZ and AH clear, the inexact, underflow
// and input-denormal trap enables clear). The other exceptions are free.
bool fast_paths_control();

// Whether the state is the one the checkpoints rely on: round to nearest
// and precision (inexact) untrapped.
bool checkpoints_control();

} // namespace utrapeze
