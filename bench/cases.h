#pragma once
// What both benchmark programs time, natively (walk_bench) and through
// Normlib.dll under Wine (wine/normlib_speed): the arguments of the table
// per step, the steps of each walk, the calls resumed from the checkpoints,
// the calls deep in the left tail and the late walk itself. Each program
// labels the rows in its own tables; the machine-readable rows (rows.h) name
// them by `name` in both.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/dispatch/walk.h"
#include "core/dispatch/walk_path_steps.h"
#include "core/scalar/deep_tail.h"
#include "core/scalar/deep_tail_bound.h"
#include "core/scalar/density.h"
#include "core/tables/walk_checkpoints.h"

namespace bench {

// The arguments of the table per step: walks that neither settle early, nor
// start late (below -9.5), nor cross the stretch of zero densities, so that
// every step is walked.
inline const std::vector<double> kRatioArguments{1.0, 5.0, -2.0, -5.0, -9.5};

// Steps of the walk from a to b: the abscissa climbs by repeated addition of
// the step, the last step shortened to end on b, as the walk produces them.
inline std::int64_t walk_steps(double a, double b) {
  std::int64_t steps = 0;
  for (double x = a; x < b;) {
    const double next = x + utrapeze::kIntegrationStep;
    x = next > b ? b : next;
    ++steps;
  }
  return steps;
}

// The walk of fnorm(q) from 0 without the checkpoints (from q to 0, or from
// 0 to q), and the walk FNORM itself takes: for q > 0 from the last
// checkpoint at or below q, otherwise the same.
struct WalkOf {
  double q;
  double from;
  double to;
  std::int64_t steps = 0;
  double fnorm_from = 0.0;
  std::int64_t fnorm_steps = 0;
};
inline WalkOf walk_of(double q) {
  WalkOf walk{.q = q, .from = std::min(q, 0.0), .to = std::max(q, 0.0)};
  walk.steps = walk_steps(walk.from, walk.to);
  walk.fnorm_from = q > 0.0 ? utrapeze::last_checkpoint_at_or_below(q).x : walk.from;
  walk.fnorm_steps = q > 0.0 ? walk_steps(walk.fnorm_from, q) : walk.steps;
  return walk;
}

// The arguments of the cost-per-call curves (--curve), from -40 to 40.
inline std::vector<double> curve_arguments() {
  std::vector<double> q;
  for (int i = -16; i <= 16; ++i) {
    if (i != 0) {
      q.push_back(2.5 * i);
    }
  }
  for (double near_zero : {-1.0, -0.5, 0.5, 1.0}) {
    q.push_back(near_zero);
  }
  std::sort(q.begin(), q.end());
  return q;
}

// FNORM for q > 0, resumed from its checkpoints (K = kCheckpointInterval
// steps apart), against the yardstick, the first case: the walk of one
// interval from 0 without them (to K * 1e-5: K full steps and a shortened
// one). "longest" is FNORM just below the abscissa of checkpoint 1, which
// walks K steps from checkpoint 0, the most any q has left; K * 1e-5 itself
// lies just above checkpoint 1. The last case is the walk to 5 without them.
struct CheckpointCase {
  const char *name;      // walk_bench's label
  const char *host_name; // normlib_speed's label
  double q;
  bool resumed = false; // FNORM; otherwise the fastest path's walk from 0 without the checkpoints
};
inline std::vector<CheckpointCase> checkpoint_cases() {
  const double interval =
      static_cast<double>(utrapeze::kCheckpointInterval) * utrapeze::kIntegrationStep;
  const double below_first = std::nextafter(utrapeze::kWalkCheckpoints[1].x, 0.0);
  return {
      {.name = "walk K steps without", .host_name = "walk 1024 steps without", .q = interval},
      {.name = "resumed, longest", .host_name = "fnorm longest", .q = below_first, .resumed = true},
      {.name = "resumed, q=K*1e-5", .host_name = "fnorm 1024e-5", .q = interval, .resumed = true},
      {.name = "resumed, q=1", .host_name = "fnorm 1", .q = 1.0, .resumed = true},
      {.name = "resumed, q=5", .host_name = "fnorm 5", .q = 5.0, .resumed = true},
      {.name = "resumed, q=7.17", .host_name = "fnorm 7.17", .q = 7.17, .resumed = true},
      {.name = "resumed, q=1e300", .host_name = "fnorm 1e300", .q = 1e300, .resumed = true},
      {.name = "walk to 5 without", .host_name = "walk to 5 without", .q = 5.0},
  };
}
// The host's labels name the interval.
static_assert(utrapeze::kCheckpointInterval == 1024);

// fnorm deep in the left tail on every path, against the first case,
// fnorm(-9.5), which walks from q itself; every q below starts late, at the
// first abscissa at or above -9.5. The last two are walks whose sums do not
// meet there (deep_tail_fallbacks found them): the first starts again at -13,
// the second, above -13, walks from q.
struct DeepCase {
  const char *name;      // walk_bench's label
  const char *host_name; // normlib_speed's label of Normlib's row
  double q;
};
inline std::vector<DeepCase> deep_cases() {
  const double first = -utrapeze::kDeepTailStarts.first;
  return {
      {.name = "-9.5", .host_name = "fnorm -9.5", .q = first},
      {.name = "-9.5-ulp", .host_name = "fnorm -9.5 - 1 ulp", .q = std::nextafter(first, -20.0)},
      {.name = "-20", .host_name = "fnorm -20", .q = -20.0},
      {.name = "-38.5", .host_name = "fnorm -38.5", .q = -38.5},
      {.name = "-1e6", .host_name = "fnorm -1e6", .q = -1e6},
      {.name = "-inf", .host_name = "fnorm -inf", .q = -std::numeric_limits<double>::infinity()},
      {.name = "fallback-30.5", .host_name = "fnorm falls back to -13", .q = -30.522671232692023},
      {.name = "fallback-11.0", .host_name = "fnorm falls back to q", .q = -11.004763514575966},
  };
}

inline constexpr double kLateWalkArgument = -20.0;

// The late walk of q = -20 (to 0) on a lane path, from the first abscissa at
// or above -start, with two sums (0 and U) or with one; the first case is
// the yardstick of the others.
struct LateWalkCase {
  const char *name;      // walk_bench's label
  const char *host_name; // normlib_speed's, after the path's name
  double start;
  bool two_sums = false;
};
inline std::vector<LateWalkCase> late_walk_cases() {
  const utrapeze::DeepTailStarts starts = utrapeze::kDeepTailStarts;
  return {
      {.name = "one sum from -9.5", .host_name = "one sum", .start = starts.first},
      {.name = "two sums from -9.5",
       .host_name = "two sums",
       .start = starts.first,
       .two_sums = true},
      {.name = "two sums from -13",
       .host_name = "two sums from -13",
       .start = starts.deeper,
       .two_sums = true},
  };
}

inline double late_walk(utrapeze::WalkPath path, const LateWalkCase &walk) {
  const utrapeze::LaneSteps steps = utrapeze::lane_steps(path);
  const double x = utrapeze::deep_tail_start(kLateWalkArgument, walk.start);
  const double fx = utrapeze::density(x);
  if (walk.two_sums) {
    const utrapeze::SumLanes sums{0.0, utrapeze::deep_tail_bound(x)};
    return steps.two_sums(x, fx, utrapeze::SumPair{sums}, 0.0).low();
  }
  return steps.one_sum(x, fx, 0.0, 0.0);
}

} // namespace bench
