#pragma once
// TRAPEZE_NORMALE and FNORM with the walk path chosen by the caller rather
// than by the CPU and the thread's MXCSR (core/utrapeze_on_path.h): for the
// tests and benchmarks that compare the paths with each other and with the
// plain walk. The module's routines themselves hold no setting that could
// fix their path.
#include "core/utrapeze_on_path.h"

namespace utrapeze {

// Every walk from a on the given path: for a = 0 too, without the checkpoints.
inline double trapeze_normale_with(WalkPath path, double a, double b) {
  return trapeze_normale_on(path, false, a, b);
}

inline double fnorm_with(WalkPath path, double q) {
  return fnorm_on(path, false, q);
}

// FNORM as the module computes it, the walk for q > 0 resumed from the
// checkpoints where they apply, on the given path.
inline double fnorm_from_checkpoints_with(WalkPath path, double q) {
  return fnorm_on(path, true, q);
}

} // namespace utrapeze
