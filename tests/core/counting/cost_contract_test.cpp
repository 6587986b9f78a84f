// The cost that normlib.h promises, counted in the counting build rather
// than timed: FNORM as the module runs it (the walk choice its own), under
// the two control words the promise names. For q > 0 a table look-up and at
// most 1 024 steps; below -9.5 the steps from the late start's first
// abscissa at or above -9.5 up to 0, and for the arguments whose two sums do
// not meet there also the walk from -13 (where q lies below it) and from q.
// A walk that lost its checkpoints, its early end or its late start counts
// hundreds of thousands of steps more.

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

#include "core/dispatch/walk.h"
#include "core/scalar/deep_tail.h"
#include "core/scalar/deep_tail_flags.h"
#include "core/scalar/density.h"
#include "core/scalar/settled_flags.h"
#include "core/scalar/walk_counts.h"
#include "core/scalar/zero_stretch.h"
#include "core/tables/walk_checkpoints.h"
#include "core/utrapeze.h"
#include "floating_point/control_words.h"
#include "oracles/mxcsr_scope.h"
#include "oracles/reference_walk.h"
#include "tests/core/random_arguments.h"

namespace {

using utrapeze::WalkCount;

constexpr double kEpsilon = utrapeze::kIntegrationStep;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr unsigned kPromisedControls[] = {floating_point::kMxcsrPowerOn,
                                          floating_point::kProbeMxcsr};

std::int64_t steps_of_fnorm(unsigned control, double q) {
  std::int64_t steps = 0;
  {
    const oracles::MxcsrScope scope(control);
    utrapeze::reset_walk_counts();
    volatile double result = FNORM(q);
    (void)result;
    steps = utrapeze::walk_count(WalkCount::kStepsWalked);
  }
  return steps;
}

// The first abscissa at or above -start of the walk from x, by its steps.
double first_abscissa_at_or_above(double x, double start) {
  while (x < -start) {
    x = x + kEpsilon;
  }
  return x;
}

TEST(CostContract, AboveZeroATableLookUpAndAtMost1024Steps) {
  std::vector<double> arguments = random_arguments(40, 0.0, 40.0, 20261227);
  for (double q : {5e-324,
                   1e-300,
                   1e-5,
                   0.5,
                   1.0,
                   3.3,
                   7.0,
                   7.2,
                   8.0,
                   20.0,
                   utrapeze::kSettledNormalEnd,
                   37.0,
                   utrapeze::kSettledDenormalLimit,
                   37.31,
                   37.32,
                   37.33,
                   38.6,
                   utrapeze::kZeroDensityBound,
                   40.0,
                   1e300,
                   kInf}) {
    arguments.push_back(q);
  }
  for (unsigned control : kPromisedControls) {
    for (double q : arguments) {
      const std::int64_t steps = steps_of_fnorm(control, q);
      EXPECT_LE(steps, utrapeze::kCheckpointInterval)
          << std::hexfloat << "q = " << q << ", MXCSR " << control;
    }
  }
}

// Below -9.5, the late start's length: the steps from its start up to 0
// (with the zero stretch skipped in closed form first where q lies beyond
// it), plus the deeper start's and the whole walk's where the sums do not
// meet. Arguments where the flags of the late start's skipped stretch are
// found by stepping (deep_tail_flags.h) walk up to some 1 900 steps more
// and are not among them.
TEST(CostContract, BelowMinusNineAndAHalfTheLateStartsLength) {
  const auto late_start = [](double from, double start) {
    return reference::steps(first_abscissa_at_or_above(from, start), 0.0);
  };
  const double first = utrapeze::kDeepTailStarts.first;
  const double deeper = utrapeze::kDeepTailStarts.deeper;
  struct Case {
    double q;
    int walks; // 1: the first start, 2: and the deeper one (below -13), 3: and q's own
  };
  std::vector<Case> cases = {{std::nextafter(-first, -kInf), 1},
                             {-10.0, 1},
                             {-13.0, 1},
                             {-20.0, 1},
                             {-37.0, 1},
                             {-38.6, 1},
                             {-utrapeze::kZeroDensityBound, 1},
                             {-40.0, 1},
                             {-1e100, 1},
                             {-kInf, 1},
                             {-30.522671232692023, 2},
                             {-11.004763514575966, 3}};
  for (double q : random_arguments(12, -38.6, -first, 20261228)) {
    if (q < utrapeze::kUnderflowLimit || q > utrapeze::kDenormalLimit) {
      cases.push_back({q, 1});
    }
  }
  for (const Case &c : cases) {
    const double from = c.q <= -utrapeze::kZeroDensityBound
                            ? utrapeze::skip_zero_stretch(c.q, -utrapeze::kZeroDensityBound)
                            : c.q;
    std::int64_t expected = late_start(from, first);
    if (c.walks >= 2 && from < -deeper) {
      expected += late_start(from, deeper);
    }
    if (c.walks >= 3) {
      expected += reference::steps(from, 0.0);
    }
    for (unsigned control : kPromisedControls) {
      EXPECT_EQ(steps_of_fnorm(control, c.q), expected)
          << std::hexfloat << "q = " << c.q << ", MXCSR " << control;
    }
  }
}

} // namespace
