// The counting build's step counter against the steps that the walk's own
// definition takes: from a, one step of x + eps after the other while
// x < b, the last one shortened to end on b.

#include <cstdint>
#include <gtest/gtest.h>

#include "core/dispatch/cpu_features.h"
#include "core/dispatch/walk.h"
#include "core/scalar/walk_counts.h"
#include "core/tables/walk_checkpoints.h"
#include "oracles/reference_walk.h"
#include "oracles/walk_with.h"
#include "tests/core/walk_path_params.h"

namespace {

using utrapeze::WalkCount;
using utrapeze::WalkPath;

class WalkCountsOnThisCpu : public testing::TestWithParam<WalkPath> {};

// Walks whose sums never settle, so that no path ends early: every path
// counts every step.
TEST_P(WalkCountsOnThisCpu, EveryStepOfAWalkThatCannotEndEarly) {
  WalkPath path = GetParam();
  TAKE_FORM_OR_SKIP(path);
  struct Walk {
    double a, b;
  };
  for (const Walk walk : {Walk{-1.0, 0.0}, Walk{-3.0, 2.0}, Walk{0.25, 0.2500099}}) {
    utrapeze::reset_walk_counts();
    utrapeze::trapeze_normale_with(path, walk.a, walk.b);
    EXPECT_EQ(utrapeze::walk_count(WalkCount::kStepsWalked), reference::steps(walk.a, walk.b))
        << walk.a << " .. " << walk.b;
  }
}

// For q > 0 the walk resumes from the last checkpoint at or below q: the
// plain walk, which has no early end, takes exactly the steps from there to
// q, and a lane path at most one checkpoint interval, also past the table's
// end, where its sum has settled.
TEST_P(WalkCountsOnThisCpu, FromTheCheckpoints) {
  WalkPath path = GetParam();
  TAKE_FORM_OR_SKIP(path);
  for (double q : {1e-6, 0.3, 1.0, 2.5, 5.0, 7.3, 20.0}) {
    utrapeze::reset_walk_counts();
    utrapeze::fnorm_from_checkpoints_with(path, q);
    const std::int64_t counted = utrapeze::walk_count(WalkCount::kStepsWalked);
    if (path == WalkPath::kPlainScalar) {
      EXPECT_EQ(counted, reference::steps(utrapeze::last_checkpoint_at_or_below(q).x, q))
          << "q = " << q;
    } else {
      EXPECT_LE(counted, utrapeze::kCheckpointInterval) << "q = " << q;
      EXPECT_GT(counted, 0) << "q = " << q;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, WalkCountsOnThisCpu,
                         testing::ValuesIn(test_paths::every_walk_path(true)),
                         test_paths::path_name);

} // namespace
