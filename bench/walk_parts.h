#pragma once
// What the walk costs apart from its own work, for the benchmarks' ratios:
// the densities of a walk alone, per lane path, and a chain of dependent
// binary64 additions, the cost of adding the trapezoids one by one.

#include <cstdint>

#include "core/dispatch/walk.h"

// The densities of a lane path's walk from a to b (a < b, a above
// -kZeroDensityBound), without trapezoids or sum; returns the steps. Each
// lane path's sweep (bench/density_sweep_<name>.cpp) registers itself before
// main; run one only where the CPU runs its path.
using DensitySweep = std::int64_t (*)(double a, double b);

inline DensitySweep &density_sweep_slot(utrapeze::WalkPath path) {
  static DensitySweep sweeps[utrapeze::kWalkPathCount] = {};
  return sweeps[static_cast<int>(path)];
}
inline bool register_density_sweep(utrapeze::WalkPath path, DensitySweep sweep) {
  density_sweep_slot(path) = sweep;
  return true;
}
// The path's sweep; nullptr for the plain walk, which has none.
inline DensitySweep density_sweep_of(utrapeze::WalkPath path) {
  return density_sweep_slot(path);
}

// `additions` dependent additions s = s + term, s starting at 0; returns s.
[[gnu::noinline]] inline double add_chain(double term, std::int64_t additions) {
  double s = 0.0;
  for (std::int64_t i = 0; i < additions; ++i) {
    s = s + term;
  }
  return s;
}
