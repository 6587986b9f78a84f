#pragma once
// The densities of a walk alone: the runs and groups of the lane walk
// (core/lanes/walk_lanes.h) with its density code in its order, one exponential per
// step, no trapezoids and no sum. A run's full groups go through the walk's
// pipeline (the first part of the exponential for group g, its rest for
// group g-2), the rest of the run through one more group, the steps outside
// runs through the scalar density. Each density passes through an empty asm,
// so none is dropped. Returns the steps taken.
//
// Included only by the files that instantiate it for one instruction set
// (see core/lanes/density_lanes.h), after the path's core/lanes_<name>.h; each
// then defines and registers its sweep with UTRAPEZE_DENSITY_SWEEP.

#include <cstdint>

#include "bench/walk_parts.h"
#include "core/dispatch/walk.h"
#include "core/lanes/walk_lanes.h"
#include "core/scalar/constant_run.h"
#include "core/scalar/density.h"

namespace utrapeze::lanes {
namespace {

template <int U> [[gnu::always_inline]] UTRAPEZE_LANES_TARGET inline void consume(const D (&f)[U]) {
#pragma GCC unroll 16
  for (int u = 0; u < U; ++u) {
    asm volatile("" : : "x"(f[u]));
  }
}

template <int U, bool Tiny, bool SmallK, bool FarOut>
[[gnu::always_inline]] UTRAPEZE_LANES_TARGET inline void run_densities(double x0, ConstantRun run) {
  constexpr int kGroup = N * U;
  const std::int64_t groups = run.steps / kGroup;
  const double group_width = static_cast<double>(kGroup) * run.increment;
  ReducedLanes<U> reduced[3];
  NoTick none;
  D x[U];
  D f[U];
  group_abscissae<U>(x0, run.increment, 0, x);
  for (std::int64_t g = 0; g < groups + 2; ++g) {
    if (g < groups) {
      reduce_lanes<U, Tiny, SmallK, FarOut>(x, reduced[g % 3], none);
      polynomial_lanes<U>(reduced[g % 3], none);
#pragma GCC unroll 16
      for (int u = 0; u < U; ++u) {
        x[u] = x[u] + group_width;
      }
    }
    if (g >= 2) {
      finish_lanes<U, Tiny, SmallK, FarOut>(reduced[(g - 2) % 3], f, none);
      consume<U>(f);
    }
  }
  const std::int64_t done = groups * kGroup;
  if (done < run.steps) {
    group_abscissae<U>(x0, run.increment, done, x);
    density_lanes<U, Tiny, SmallK, FarOut>(x, f);
    consume<U>(f);
  }
}

template <int U>
UTRAPEZE_LANES_TARGET std::int64_t density_sweep_lanes(double a, double b, double eps) {
  std::int64_t steps = 0;
  double x = a;
  while (x < b && x < kZeroDensityBound) {
    const ConstantRun run = constant_run(x, b, eps);
    if (run.steps < kShortestRun) {
      x = x + eps > b ? b : x + eps;
      const double f = density(x);
      asm volatile("" : : "x"(f));
      ++steps;
      continue;
    }
    const double last = x + static_cast<double>(run.steps + N * U) * run.increment;
    with_selections(x, last, [&]<bool Tiny, bool SmallK, bool FarOut>() UTRAPEZE_LANES_TARGET {
      run_densities<U, Tiny, SmallK, FarOut>(x, run);
      return true;
    });
    x = x + static_cast<double>(run.steps) * run.increment;
    steps += run.steps;
  }
  return steps;
}

} // namespace
} // namespace utrapeze::lanes

// density_sweep_<name> for the path WalkPath::<path>, registered before main
// for density_sweep_of (walk_parts.h).
#define UTRAPEZE_DENSITY_SWEEP(name, path)                                                         \
  UTRAPEZE_LANES_TARGET std::int64_t density_sweep_##name(double a, double b) {                    \
    return utrapeze::lanes::density_sweep_lanes<UTRAPEZE_LANES_VECTORS>(                           \
        a, b, utrapeze::kIntegrationStep);                                                         \
  }                                                                                                \
  namespace {                                                                                      \
  const bool density_sweep_##name##_registered =                                                   \
      register_density_sweep(utrapeze::WalkPath::path, density_sweep_##name);                      \
  }
