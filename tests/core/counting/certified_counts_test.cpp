// Each branch of the certified paths taken, as the counting build shows, and
// the plain walk's bits kept on every one: certified groups, groups that fail
// the test and take their failing lanes' steps exactly, blocks taken again
// for a tie or for the sum's binade,
// blocks taken exactly while the sum is small, the exact start, the
// hand-over near 0, an acceptance threshold of 0, and the late start's two
// sums.

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "core/certified/certified_budget.h"
#include "core/certified/certified_tuning.h"
#include "core/dispatch/cpu_features.h"
#include "core/dispatch/walk.h"
#if defined(__aarch64__)
#include "core/lanes/ops_neon_fma.h"
#else
#include "core/lanes/ops_avx2_fma.h"
#include "core/lanes/ops_avx512_dq.h"
#include "core/lanes/ops_avx512_emulated.h"
#endif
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
     {WalkCount::kCertifiedSteps, WalkCount::kCertifiedExactGroups, WalkCount::kCertifiedExactSteps,
      WalkCount::kCertifiedTieBlocks, WalkCount::kCertifiedCrossingBlocks,
      WalkCount::kCertifiedHandOvers},
     {WalkCount::kCertifiedEarlyBlocks},
     1024},
    {"threshold 0: no group certified",
     -3.3,
     0.0,
     kNoCertifiedGroup,
     {WalkCount::kCertifiedExactGroups, WalkCount::kCertifiedExactSteps,
      WalkCount::kCertifiedHandOvers},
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
    const double sum = path.steps(c.a, utrapeze::density(c.a), 0.0, c.b, c.tuning);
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

// A walk whose only block of certified steps is cut where the sum leaves its
// binade, and what the block must count, found from the plain walk's own
// trapezoids: the block's m_j = RN_int(t_j / u) (t_j / u exact, u from the
// sum at the block's start), the group in which the plain walk's sum crosses
// into the next binade, and for each group before it whether it is certified
// (every |t_j / u - m_j| below the threshold by more than the
// approximation's bound can move it) or not (some |t_j / u - m_j| above it
// by as much), and in the same way which of a failing group's lanes fail
// (lane l of the path's vectors holds the group's steps U*l + 1 .. U*l + U)
// and take their steps exactly. The groups after the crossing one are
// computed, not added.
struct CutBlock {
  double a, b;
  int crossing_group;     // the groups before it are added
  int certified_before;   // certified groups among those
  int certified_from_cut; // certified groups from the crossing one on
  int exact_before;       // steps taken exactly before the crossing group
  unsigned failing_lanes[utrapeze::certified::kBlockGroups]; // bit l: lane l fails
};

// U: the steps a lane holds in a group, the vectors of a group of the path.
int lane_steps(utrapeze::WalkPath path) {
#if defined(__aarch64__)
  static_cast<void>(path);
  return utrapeze::lanes::NeonFmaOps::kVectors;
#else
  switch (path) {
  case utrapeze::WalkPath::kAvx2Certified:
    return utrapeze::lanes::Avx2FmaOps::kVectors;
  case utrapeze::WalkPath::kAvx512CertifiedEmulated:
    return utrapeze::lanes::Avx512EmulatedOps::kVectors;
  default:
    return utrapeze::lanes::Avx512DqOps::kVectors;
  }
#endif
}

constexpr std::int64_t kLongStart = 60000; // t/u near 2^37: few groups undecided

bool find_cut_block(double a, int lane_steps, CutBlock &found) {
  using namespace utrapeze::certified;
  const double eps = utrapeze::kIntegrationStep;
  double x = a;
  double f = reference::density(x);
  double s = 0.0;
  for (std::int64_t step = 0; step < kLongStart; ++step) {
    const double next = x + eps;
    const double f_next = reference::density(next);
    s = s + ((f + f_next) * eps) * 0.5;
    x = next;
    f = f_next;
  }
  const int exponent = std::ilogb(s);
  const double u = std::ldexp(1.0, exponent - 52);
  std::vector<double> deviation; // t_j / u - m_j
  double largest = 0.0;          // the largest t_j / u
  int crossing_group = -1;
  for (int j = 0; j < kBlockSteps; ++j) {
    const double next = x + eps;
    const double f_next = reference::density(next);
    const double t = ((f + f_next) * eps) * 0.5;
    s = s + t;
    x = next;
    f = f_next;
    const double w = t / u; // exact: u is a power of two
    deviation.push_back(w - std::nearbyint(w));
    largest = std::fmax(largest, w);
    if (crossing_group < 0 && std::ilogb(s) != exponent) {
      crossing_group = j / kGroupSteps;
    }
  }
  if (crossing_group < 1 || largest > kLargestW) {
    return false;
  }
  // W lies within 4 % of the largest t/u; the threshold within kDelta * W of
  // kHalfLessMargin, and each w within kDelta * W of t/u.
  const double undecided = 4.0 * kDelta * largest;
  found = {a, x, crossing_group, 0, 0, 0, {}};
  for (int g = 0; g < kBlockGroups; ++g) {
    int failing_lanes = 0;
    for (int lane = g * kGroupSteps; lane < (g + 1) * kGroupSteps; lane += lane_steps) {
      double farthest = 0.0;
      for (int j = lane; j < lane + lane_steps; ++j) {
        farthest = std::fmax(farthest, std::fabs(deviation[j]));
      }
      const bool passes = farthest < kHalfLessMargin - undecided;
      if (!passes && farthest < kHalfLessMargin + undecided) {
        return false; // undecided, or a tie
      }
      failing_lanes += passes ? 0 : 1;
      found.failing_lanes[g] |= passes ? 0u : 1u << ((lane - g * kGroupSteps) / lane_steps);
    }
    if (failing_lanes == 0) {
      ++(g < crossing_group ? found.certified_before : found.certified_from_cut);
    } else if (g < crossing_group) {
      found.exact_before += failing_lanes * lane_steps;
    }
  }
  return found.certified_from_cut > 0;
}

// The counts of that block exactly: the groups before the crossing added, of
// them the failing ones and their steps taken exactly, the steps whose m
// came from the approximation, the block counted as cut at the sum's binade,
// the rest of it exact.
TEST_P(CertifiedCounts, ExactCountsOfABlockCutAtTheSumsBinade) {
  CertifiedPath path = GetParam();
  TAKE_CERTIFIED_FORM_OR_SKIP(path);
  using namespace utrapeze::certified;
  CutBlock block{};
  bool found = false;
  for (double a = -7.0; !found && a < -4.7; a += 0.0137) {
    found = find_cut_block(a, lane_steps(path.path), block);
  }
  ASSERT_TRUE(found) << "no walk in [-7, -4.7] whose block crosses the sum's binade";
  const CertifiedTuning long_start{true, kLongStart};
  utrapeze::reset_walk_counts();
  const double sum = path.steps(block.a, utrapeze::density(block.a), 0.0, block.b, long_start);
  const std::string what = "from " + std::to_string(block.a) + ", crossing in group " +
                           std::to_string(block.crossing_group) + ", certified before it " +
                           std::to_string(block.certified_before) + ", steps exact before it " +
                           std::to_string(block.exact_before);
  EXPECT_EQ(bits_of(sum), bits_of(reference::trapeze_normale(block.a, block.b))) << what;
  EXPECT_EQ(utrapeze::walk_count(WalkCount::kStepsWalked), kLongStart + kBlockSteps) << what;
  EXPECT_EQ(utrapeze::walk_count(WalkCount::kCertifiedStartSteps), kLongStart) << what;
  EXPECT_EQ(utrapeze::walk_count(WalkCount::kCertifiedCrossingBlocks), 1) << what;
  EXPECT_EQ(utrapeze::walk_count(WalkCount::kCertifiedTieBlocks), 0) << what;
  EXPECT_EQ(utrapeze::walk_count(WalkCount::kCertifiedEarlyBlocks), 0) << what;
  EXPECT_EQ(utrapeze::walk_count(WalkCount::kCertifiedSteps),
            block.crossing_group * kGroupSteps - block.exact_before)
      << what;
  EXPECT_EQ(utrapeze::walk_count(WalkCount::kCertifiedExactSteps), block.exact_before) << what;
  EXPECT_EQ(utrapeze::walk_count(WalkCount::kCertifiedExactGroups),
            block.crossing_group - block.certified_before)
      << what;

  // Every group sent down the failing branch with lane 0 forced exact: each
  // added group counts as failing, with its failing lanes and lane 0 exact.
  const CertifiedTuning forced{false, kLongStart, 1u};
  int forced_exact = 0;
  for (int g = 0; g < block.crossing_group; ++g) {
    forced_exact += std::popcount(block.failing_lanes[g] | 1u) * lane_steps(path.path);
  }
  utrapeze::reset_walk_counts();
  const double forced_sum = path.steps(block.a, utrapeze::density(block.a), 0.0, block.b, forced);
  EXPECT_EQ(bits_of(forced_sum), bits_of(sum)) << what << ", lane 0 forced";
  EXPECT_EQ(utrapeze::walk_count(WalkCount::kCertifiedCrossingBlocks), 1) << what;
  EXPECT_EQ(utrapeze::walk_count(WalkCount::kCertifiedExactGroups), block.crossing_group) << what;
  EXPECT_EQ(utrapeze::walk_count(WalkCount::kCertifiedExactSteps), forced_exact) << what;
  EXPECT_EQ(utrapeze::walk_count(WalkCount::kCertifiedSteps),
            block.crossing_group * kGroupSteps - forced_exact)
      << what << ", lane 0 forced";
}

INSTANTIATE_TEST_SUITE_P(Paths, CertifiedCounts, testing::ValuesIn(test_paths::kCertifiedPaths),
                         test_paths::certified_path_name);

} // namespace
