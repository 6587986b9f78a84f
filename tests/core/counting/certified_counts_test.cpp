// Each branch of the certified paths taken, as the counting build shows, and
// the plain walk's bits kept on every one: certified groups, groups that take
// the exact densities, blocks taken again for a tie or for the sum's binade,
// blocks taken exactly while the sum is small, the exact start, the
// hand-over near 0, an acceptance threshold of 0, and the late start's two
// sums.

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>
#include <string>

#include "core/certified/certified_tuning.h"
#include "core/dispatch/cpu_features.h"
#include "core/dispatch/walk.h"
#include "core/scalar/density.h"
#include "core/scalar/walk_counts.h"
#include "oracles/bits.h"
#include "oracles/reference_walk.h"
#include "oracles/walk_with.h"
#include "tests/core/certified_paths.h"

namespace {

using utrapeze::CertifiedTuning;
using utrapeze::WalkCount;
using utrapeze::WalkPath;

using test_paths::CertifiedPath;

// The steps from a that end at or below `limit` (those of its runs there:
// the step across the hand-over is a binade crossing of its own).
std::int64_t full_steps_ending_by(double a, double limit) {
  std::int64_t steps = 0;
  for (double x = a; x + utrapeze::kIntegrationStep <= limit; x += utrapeze::kIntegrationStep) {
    ++steps;
  }
  return steps;
}

// A walk, its tuning, the counters it must leave above 0 and those it must
// leave at 0.
struct Case {
  const char *what;
  double a, b;
  CertifiedTuning tuning;
  std::initializer_list<WalkCount> taken;
  std::initializer_list<WalkCount> not_taken;
  std::int64_t start_steps; // the exact start's count
};

constexpr CertifiedTuning kDefault{};
constexpr CertifiedTuning kNoCertifiedGroup{false, utrapeze::certified::kExactStartSteps};
constexpr CertifiedTuning kNoExactStart{true, 0};

const Case kCases[] = {
    {"from -9.5: every branch of a long walk",
     -9.5,
     0.0,
     kDefault,
     {WalkCount::kCertifiedSteps, WalkCount::kCertifiedExactGroups, WalkCount::kCertifiedTieBlocks,
      WalkCount::kCertifiedCrossingBlocks, WalkCount::kCertifiedHandOvers},
     {WalkCount::kCertifiedEarlyBlocks},
     1024},
    {"threshold 0: no group certified",
     -3.3,
     0.0,
     kNoCertifiedGroup,
     {WalkCount::kCertifiedExactGroups, WalkCount::kCertifiedHandOvers},
     {WalkCount::kCertifiedSteps},
     1024},
    {"no exact start: blocks while the sum is small",
     -4.7,
     0.0,
     kNoExactStart,
     {WalkCount::kCertifiedSteps, WalkCount::kCertifiedEarlyBlocks},
     {},
     0},
    {"ending on b < 0 below the hand-over",
     -3.0,
     -1.2345678,
     kDefault,
     {WalkCount::kCertifiedSteps},
     {WalkCount::kCertifiedHandOvers},
     1024},
    {"starting near the hand-over: exact start only",
     -utrapeze::certified::kNearestAbscissa - 7e-4,
     0.0,
     kDefault,
     {WalkCount::kCertifiedHandOvers},
     {WalkCount::kCertifiedSteps},
     full_steps_ending_by(-utrapeze::certified::kNearestAbscissa - 7e-4,
                          -utrapeze::certified::kNearestAbscissa)},
};

class CertifiedCounts : public testing::TestWithParam<CertifiedPath> {};

TEST_P(CertifiedCounts, EachBranchTakenWithThePlainWalksBits) {
  CertifiedPath path = GetParam();
  TAKE_CERTIFIED_FORM_OR_SKIP(path);
  for (const Case &c : kCases) {
    utrapeze::reset_walk_counts();
    const double sum =
        path.steps(c.a, utrapeze::density(c.a), 0.0, c.b, utrapeze::kIntegrationStep, c.tuning);
    EXPECT_EQ(bits_of(sum), bits_of(reference::trapeze_normale(c.a, c.b))) << c.what;
    EXPECT_EQ(utrapeze::walk_count(WalkCount::kStepsWalked), reference::steps(c.a, c.b)) << c.what;
    EXPECT_EQ(utrapeze::walk_count(WalkCount::kCertifiedStartSteps), c.start_steps) << c.what;
    for (WalkCount count : c.taken) {
      EXPECT_GT(utrapeze::walk_count(count), 0) << c.what << ", count " << static_cast<int>(count);
    }
    for (WalkCount count : c.not_taken) {
      EXPECT_EQ(utrapeze::walk_count(count), 0) << c.what << ", count " << static_cast<int>(count);
    }
  }
}

// Below -9.5 the late start's two sums (from -9.5, at 0 and at a bound)
// take the certified steps once both lie in one binade, and exact blocks
// before that; FNORM keeps the plain walk's bits.
TEST_P(CertifiedCounts, LateStartsTwoSumsOnceInOneBinade) {
  CertifiedPath path = GetParam();
  TAKE_CERTIFIED_FORM_OR_SKIP(path);
  for (double q : {-9.75, -12.0, -20.0}) {
    utrapeze::reset_walk_counts();
    EXPECT_EQ(bits_of(utrapeze::fnorm_with(path.path, q)), bits_of(reference::fnorm(q)))
        << "q = " << q;
    EXPECT_GT(utrapeze::walk_count(WalkCount::kCertifiedSteps), 0) << "q = " << q;
    EXPECT_GT(utrapeze::walk_count(WalkCount::kCertifiedEarlyBlocks), 0) << "q = " << q;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, CertifiedCounts, testing::ValuesIn(test_paths::kCertifiedPaths),
                         test_paths::certified_path_name);

} // namespace
