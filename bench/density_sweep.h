#pragma once
// The densities of a walk alone: the runs and groups of the lane walk
// (core/lanes/walk_lanes.h) with its density code in its order, one exponential per
// step, no trapezoids and no sum. A run's full groups go through the walk's
// pipeline (the first part of the exponential for group g, its rest for
// group g-2), the rest of the run through one more group, the steps outside
// runs through the scalar density. Each density passes through an empty asm,
// so none is dropped. Returns the steps taken.
//
// Templates over the path's operations type (core/lanes/lane_ops.h); each
// shipped lane path's sweep is made by the build from its row of the path
// list (bench/density_sweep_path.cpp.in), which registers it.

#include <cstdint>

#include "bench/walk_parts.h"
#include "core/dispatch/walk.h"
#include "core/lanes/walk_lanes.h"
#include "core/scalar/constant_run.h"
#include "core/scalar/density.h"

namespace utrapeze::lanes {

// Vectors wider than 16 bytes by value between the lane functions (see
// core/lanes/density_lanes.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

template <class Ops, int U>
[[gnu::always_inline]] inline void consume(const LaneVector<Ops> (&f)[U]) {
#pragma GCC unroll 16
  for (int u = 0; u < U; ++u) {
    asm volatile("" : : "x"(f[u]));
  }
}

template <class Ops, int U, bool Tiny, bool SmallK, bool FarOut>
[[gnu::always_inline]] inline void run_densities(double x0, ConstantRun run) {
  using D = LaneVector<Ops>;
  constexpr int kGroup = kLanes<Ops> * U;
  const std::int64_t groups = run.steps / kGroup;
  const double group_width = static_cast<double>(kGroup) * run.increment;
  ReducedLanes<Ops, U> reduced[3];
  NoTick none;
  D x[U];
  D f[U];
  group_abscissae<Ops, U>(x0, run.increment, 0, x);
  for (std::int64_t g = 0; g < groups + 2; ++g) {
    if (g < groups) {
      reduce_lanes<Ops, U, Tiny, SmallK, FarOut>(x, reduced[g % 3], none);
      polynomial_lanes<Ops, U>(reduced[g % 3], none);
#pragma GCC unroll 16
      for (int u = 0; u < U; ++u) {
        x[u] = x[u] + group_width;
      }
    }
    if (g >= 2) {
      finish_lanes<Ops, U, Tiny, SmallK, FarOut>(reduced[(g - 2) % 3], f, none);
      consume<Ops, U>(f);
    }
  }
  const std::int64_t done = groups * kGroup;
  if (done < run.steps) {
    group_abscissae<Ops, U>(x0, run.increment, done, x);
    density_lanes<Ops, U, Tiny, SmallK, FarOut>(x, f);
    consume<Ops, U>(f);
  }
}

// The sweep: the runs' groups built for the operations' instruction set, each
// choice of selections a routine of its own (Ops::run, which the compiler
// does not merge), the steps outside runs by the scalar density.
template <class Ops> std::int64_t density_sweep(double a, double b) {
  constexpr int kVectors = Ops::kVectors;
  const double eps = kIntegrationStep;
  std::int64_t steps = 0;
  double x = a;
  while (x < b && x < kZeroDensityBound) {
    const ConstantRun run = constant_run(x, b);
    if (run.steps < kShortestRun) {
      x = x + eps > b ? b : x + eps;
      const double f = density(x);
      asm volatile("" : : "x"(f));
      ++steps;
      continue;
    }
    const double last = x + static_cast<double>(run.steps + kLanes<Ops> * kVectors) * run.increment;
    with_selections(x, last, [&]<bool Tiny, bool SmallK, bool FarOut>() {
      return Ops::run([ x, run ]() __attribute__((always_inline)) {
        run_densities<Ops, kVectors, Tiny, SmallK, FarOut>(x, run);
        return true;
      });
    });
    x = x + static_cast<double>(run.steps) * run.increment;
    steps += run.steps;
  }
  return steps;
}

#pragma GCC diagnostic pop

} // namespace utrapeze::lanes
