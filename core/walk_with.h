#pragma once
// TRAPEZE_NORMALE and FNORM with the walk path chosen by the caller rather
// than by the CPU and the thread's MXCSR: for the tests and benchmarks that
// compare the paths with each other and with the plain walk. Plain
// comparisons: these never see a NaN.
#include "core/density.h"
#include "core/walk.h"

namespace utrapeze {

// Every walk from a: for a = 0 too, without the checkpoints.
inline double trapeze_normale_with(WalkPath path, double a, double b) {
  if (!(a < b)) {
    return 0.0;
  }
  return walk_with(path, a, density(a), 0.0, b, kIntegrationStep);
}

inline double fnorm_with(WalkPath path, double q) {
  if (q == 0.0) {
    return 0.5;
  }
  if (q < 0.0) {
    return 0.5 - trapeze_normale_with(path, q, 0.0);
  }
  return trapeze_normale_with(path, 0.0, q) + 0.5;
}

// FNORM as the module computes it, the walk for q > 0 resumed from the
// checkpoints, on the given path.
inline double fnorm_from_checkpoints_with(WalkPath path, double q) {
  if (q == 0.0) {
    return 0.5;
  }
  if (q < 0.0) {
    return 0.5 - trapeze_normale_with(path, q, 0.0);
  }
  return walk_up_from_zero_with(path, q) + 0.5;
}

} // namespace utrapeze
