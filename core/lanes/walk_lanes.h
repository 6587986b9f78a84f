#pragma once
// core/lanes/: the lane paths. The lane walk (this file) and the lane
// densities (density_lanes.h) are templates over an operations type, one
// for each instruction set (lane_ops.h says what one holds; ops_<set>.h are
// they);
// the build instantiates them for each row of the path list
// (core/dispatch/walk_path_list.h). No file here is built for one path alone.
//
// The walk with its densities evaluated N*U at a time. Runs of full steps
// with a constant increment (constant_run.h) have known abscissae
// x + j*increment, so their densities do not wait for one another; the
// trapezoids are then added to the sum one by one in walk order, as in the
// plain walk (Sum: one double, or the two sums of sum_pair.h). Every other
// step (binade crossings, the tie region, the shortened last step) is taken
// on its own. Ends once the sum has settled (settled_sum.h), raising the
// flags of the steps it skips (settled_flags.h).
//
// Templates over the instruction set's operations type (lane_ops.h); the
// path's functions are walk_steps and lane_densities at the end, each
// built for the instruction set by the operations' run.

#include <cstdint>

#include "core/lanes/density_lanes.h"
#include "core/scalar/constant_run.h"
#include "core/scalar/integration_step.h"
#include "core/scalar/settled_flags.h"
#include "core/scalar/sum_pair.h"
#include "core/scalar/walk_counts.h"
#include "core/scalar/walk_step.h"

namespace utrapeze::lanes {

// Vectors wider than 16 bytes by value between the lane functions (see
// density_lanes.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Runs shorter than this are taken step by step.
constexpr std::int64_t kShortestRun = 16;

// The abscissae x0 + j*increment, j = first+1 ... first+N*U, of the group
// that follows step `first` of a run (exact inside the run; lanes past its
// end get abscissae whose densities are computed but not used).
template <class Ops, int U>
[[gnu::always_inline]] inline void group_abscissae(double x0, double increment, std::int64_t first,
                                                   LaneVector<Ops> (&x)[U]) {
  using D = LaneVector<Ops>;
  constexpr int N = kLanes<Ops>;
  const double base = static_cast<double>(first);
#pragma GCC unroll 16
  for (int u = 0; u < U; ++u) {
    const D j = Ops::Width::from_one() + static_cast<double>(u * N);
    x[u] = x0 + (j + base) * increment;
  }
}

// The last lane of `last` followed by the first N - 1 lanes of `next`: the
// densities one step back.
template <class Ops, int... Lanes>
[[gnu::always_inline]] inline LaneVector<Ops> shift_in(const LaneVector<Ops> &last,
                                                       const LaneVector<Ops> &next,
                                                       std::integer_sequence<int, Lanes...>) {
  return __builtin_shufflevector(last, next, (kLanes<Ops> - 1 + Lanes)...);
}

// The trapezoids ((f(j-1) + f(j)) * eps) * 0.5 of a full group; `previous`
// is the density before the group and becomes its last density.
template <class Ops, int U>
[[gnu::always_inline]] inline void group_trapezoids(const LaneVector<Ops> (&f)[U], double &previous,
                                                    LaneVector<Ops> (&t)[U]) {
  using D = LaneVector<Ops>;
  constexpr int N = kLanes<Ops>;
  D last = D{} + previous;
#pragma GCC unroll 16
  for (int u = 0; u < U; ++u) {
    const D shifted = shift_in<Ops>(last, f[u], typename Ops::Width::LaneIndices{});
    t[u] = ((shifted + f[u]) * kIntegrationStep) * 0.5;
    last = f[u];
  }
  previous = f[U - 1][N - 1];
}

// Adds the trapezoids of one group to the sum, in walk order, one each time
// it is called from the density code of the later groups (after each of its
// operations); finish() adds the rest. (Everything is inlined and unrolled,
// so `next` is a constant at each call and the tests fold away.)
template <class Ops, int U, class Sum> struct SumTicks {
  static constexpr int N = kLanes<Ops>;
  const LaneVector<Ops> (&t)[U];
  Sum surface;
  Sum before;
  int next = 0;
  [[gnu::always_inline]] void add_next() {
    before = surface;
    surface = before + t[next / N][next % N];
    ++next;
  }
  [[gnu::always_inline]] void operator()() {
    if (next < N * U) {
      add_next();
    }
  }
  // Unrolled: as a loop, GCC keeps `next` in a register and computes each
  // trapezoid's place, about ten instructions an addition.
  [[gnu::always_inline]] void finish() {
#pragma GCC unroll 64
    while (next < N * U) {
      add_next();
    }
  }
};

// A run's full groups go through a pipeline: in one round, the first part
// of the exponential (reduction and polynomial) for group g, its rest and the
// trapezoids for group g-2, and the additions for group g-3, woven between
// the operations of the other two. Each stage works on results of earlier
// rounds, so the long dependency chains of the exponential and the chain of
// the sum, whose additions must follow one another in walk order, overlap.
template <class Ops, int U, bool Tiny, bool SmallK, bool FarOut, class Sum>
[[gnu::always_inline]] inline bool walk_run(WalkState<Sum> &s, ConstantRun run) {
  using D = LaneVector<Ops>;
  constexpr int N = kLanes<Ops>;
  constexpr int kGroup = N * U;
  const double x0 = s.x;
  const std::int64_t groups = run.steps / kGroup;
  Sum surface = s.surface;
  Sum before = surface;
  double last_density = s.fx; // density at the last abscissa whose trapezoid was added
  std::int64_t summed = 0;    // groups added to the sum
  bool settled = false;

  ReducedLanes<Ops, U> reduced[3];
  D trapezoids[2][U];
  double group_last[2] = {s.fx, s.fx}; // last density of each buffered group
  double chain = s.fx;                 // density before the next group's trapezoids
  NoTick none;

  // Whether the sum has settled once the trapezoids of the run's first
  // `steps` steps are added, the last of them into `before`.
  const auto settled_after = [&](std::int64_t steps) __attribute__((always_inline)) {
    return equal(surface, before) &&
           sum_settled(x0 + static_cast<double>(steps - 1) * run.increment, before, surface);
  };
  // Bookkeeping after the group in trapezoid slot `slot` has been added;
  // true when the sum has settled.
  const auto after_group = [&](int slot) __attribute__((always_inline)) {
    ++summed;
    last_density = group_last[slot];
    return settled_after(summed * kGroup);
  };
  const auto add_group = [&](int slot) __attribute__((always_inline)) {
    SumTicks<Ops, U, Sum> sum{trapezoids[slot], surface, before};
    sum.finish();
    surface = sum.surface;
    before = sum.before;
    return after_group(slot);
  };
  const auto finish_group = [&](const ReducedLanes<Ops, U> &state, int slot)
      __attribute__((always_inline)) {
    D f[U];
    finish_lanes<Ops, U, Tiny, SmallK, FarOut>(state, f, none);
    group_trapezoids<Ops, U>(f, chain, trapezoids[slot]);
    group_last[slot] = chain;
  };

  // Abscissae of the group to reduce next. Adding the group's width keeps
  // them exact: with at least one full group, N*U*increment is exact, and so
  // is every sum that lands on an abscissa of the run.
  D x[U];
  group_abscissae<Ops, U>(x0, run.increment, 0, x);
  const double group_width = static_cast<double>(kGroup) * run.increment;
  for (std::int64_t g = 0; g < groups + 3 && !settled; ++g) {
    const int r0 = static_cast<int>(g % 3); // reduction of group g
    const int r2 = (r0 + 1) % 3;            // rest of group g-2
    const int t2 = static_cast<int>(g & 1); // trapezoids of group g-2
    const int t3 = 1 - t2;                  // sum of group g-3
    if (g >= 3 && g < groups) {
      // Steady state.
      SumTicks<Ops, U, Sum> sum{trapezoids[t3], surface, before};
      reduce_lanes<Ops, U, Tiny, SmallK, FarOut>(x, reduced[r0], sum);
      polynomial_lanes<Ops, U>(reduced[r0], sum);
#pragma GCC unroll 16
      for (int u = 0; u < U; ++u) {
        x[u] = x[u] + group_width;
      }
      D f[U];
      finish_lanes<Ops, U, Tiny, SmallK, FarOut>(reduced[r2], f, sum);
      sum.finish();
      surface = sum.surface;
      before = sum.before;
      group_trapezoids<Ops, U>(f, chain, trapezoids[t2]);
      group_last[t2] = chain;
      settled = after_group(t3);
      continue;
    }
    // Filling and draining the pipeline.
    if (g < groups) {
      reduce_lanes<Ops, U, Tiny, SmallK, FarOut>(x, reduced[r0], none);
      polynomial_lanes<Ops, U>(reduced[r0], none);
#pragma GCC unroll 16
      for (int u = 0; u < U; ++u) {
        x[u] = x[u] + group_width;
      }
    }
    if (g >= 3 && g <= groups + 2) {
      settled = add_group(t3);
      if (settled) {
        break;
      }
    }
    if (g >= 2 && g <= groups + 1) {
      finish_group(reduced[r2], t2);
    }
  }

  std::int64_t done = summed * kGroup;
  if (!settled && done < run.steps) {
    D x[U];
    D f[U];
    group_abscissae<Ops, U>(x0, run.increment, done, x);
    density_lanes<Ops, U, Tiny, SmallK, FarOut>(x, f);
    const int count = static_cast<int>(run.steps - done);
    for (int i = 0; i < count; ++i) {
      before = surface;
      surface = before + ((last_density + f[i / N][i % N]) * kIntegrationStep) * 0.5;
      last_density = f[i / N][i % N];
    }
    done += count;
    settled = settled_after(done);
  }
  s.x = x0 + static_cast<double>(done) * run.increment;
  s.fx = last_density;
  s.surface = surface;
  add_walk_count(WalkCount::kStepsWalked, done);
  return settled;
}

// Chooses the selections the run's densities need, from the range of its
// abscissae including the unused lanes past its end.
template <class Ops, int U, class Sum>
[[gnu::always_inline]] inline bool walk_run(WalkState<Sum> &s, ConstantRun run) {
  const double last = s.x + static_cast<double>(run.steps + kLanes<Ops> * U) * run.increment;
  return with_selections(
      s.x, last, [&]<bool Tiny, bool SmallK, bool FarOut>() __attribute__((always_inline)) {
        return walk_run<Ops, U, Tiny, SmallK, FarOut>(s, run);
      });
}

template <class Ops, int U, class Sum>
[[gnu::always_inline]] inline Sum walk_steps_lanes(double x, double fx, Sum surface, double b) {
  WalkState s{x, fx, surface};
  while (less(s.x, b) && less(s.x, kZeroDensityBound)) {
    const ConstantRun run = constant_run(s.x, b);
    if (run.steps < kShortestRun ? single_step(s, b, true) : walk_run<Ops, U>(s, run)) {
      // Settled: the steps left change no sum, but some raise flags.
      raise_settled_flags(s.x, b);
      break;
    }
  }
  return s.surface;
}

// The densities of `count` finite abscissae, N*U at a time, each group with
// the selections its magnitudes need, as the walk's runs choose them (for
// the tests that compare the lanes with the scalar density).
template <class Ops, int U>
[[gnu::always_inline]] inline void lane_densities_of(const double *x, double *f,
                                                     std::int64_t count) {
  using D = LaneVector<Ops>;
  constexpr int N = kLanes<Ops>;
  constexpr int kGroup = N * U;
  for (std::int64_t first = 0; first < count; first += kGroup) {
    const int filled = count - first < kGroup ? static_cast<int>(count - first) : kGroup;
    D group[U];
    double smallest = x[first] < 0.0 ? -x[first] : x[first];
    double largest = smallest;
    for (int i = 0; i < kGroup; ++i) {
      // Lanes past the end repeat the last abscissa.
      const double a = x[first + (i < filled ? i : filled - 1)];
      const double magnitude = a < 0.0 ? -a : a;
      smallest = magnitude < smallest ? magnitude : smallest;
      largest = magnitude > largest ? magnitude : largest;
      group[i / N][i % N] = a;
    }
    D densities[U];
    with_selections(
        smallest,
        largest, [&]<bool Tiny, bool SmallK, bool FarOut>() __attribute__((always_inline)) {
          density_lanes<Ops, U, Tiny, SmallK, FarOut>(group, densities);
          return true;
        });
    for (int i = 0; i < filled; ++i) {
      f[first + i] = densities[i / N][i % N];
    }
  }
}

// The path's steps (walk_path_steps.h), with one sum or two, and its lane
// densities (lane_densities.h), built for the operations' instruction set.
template <class Ops, class Sum> Sum walk_steps(double x, double fx, Sum surface, double b) {
  static_assert(LaneOps<Ops>, "an operations type of the lane walk (lane_ops.h)");
  return Ops::run([&]() __attribute__((always_inline)) {
    return walk_steps_lanes<Ops, Ops::kVectors>(x, fx, surface, b);
  });
}

template <class Ops> void lane_densities(const double *x, double *f, std::int64_t count) {
  static_assert(LaneOps<Ops>, "an operations type of the lane walk (lane_ops.h)");
  Ops::run([&]() __attribute__((always_inline)) {
    lane_densities_of<Ops, Ops::kVectors>(x, f, count);
  });
}

#pragma GCC diagnostic pop

} // namespace utrapeze::lanes
