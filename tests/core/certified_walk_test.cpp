// The certified paths against the plain walk, bit for bit, with the flags the
// plain walk leaves, under the default control word and the probe programs'
// MXCSR; and with each of their branches forced.

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/certified/certified_budget.h"
#include "core/certified/certified_tuning.h"
#include "core/dispatch/cpu_features.h"
#include "core/dispatch/walk.h"
#include "core/dispatch/walk_path_steps.h"
#include "core/scalar/density.h"
#include "floating_point/control_words.h"
#include "oracles/bits.h"
#include "oracles/mxcsr_scope.h"
#include "oracles/reference_walk.h"
#include "oracles/walk_with.h"
#include "tests/core/certified_paths.h"

namespace {

using utrapeze::CertifiedTuning;
constexpr double kEpsilon = utrapeze::kIntegrationStep;
constexpr double kNearest = utrapeze::certified::kNearestAbscissa; // the hand-over

using test_paths::CertifiedPath;

class CertifiedWalk : public testing::TestWithParam<CertifiedPath> {
protected:
  void SetUp() override {
    certified_ = GetParam();
    TAKE_CERTIFIED_FORM_OR_SKIP(certified_);
  }
  double walk(double a, double b, const CertifiedTuning &tuning = {}) const {
    return certified_.steps(a, utrapeze::density(a), 0.0, b, tuning);
  }
  // The path's form this CPU runs: the path or its emulated form.
  CertifiedPath certified_{};
};

// Walks from the start of the range, its binade edges and the hand-over
// near 0, and walks ending below 0, against the plain walk's bits and flags
// under both control words; FNORM in the deep tail on the path, against the
// plain walk's FNORM.
TEST_P(CertifiedWalk, MatchesThePlainWalkWithItsFlags) {
  std::vector<std::pair<double, double>> walks;
  for (double q :
       {-9.5, std::nextafter(-9.5, 0.0), -5.0, -2.0, -1.0, -0.5, -1e-3, -kNearest - kEpsilon,
        std::nextafter(-kNearest, -1.0), -kNearest, std::nextafter(-kNearest, 0.0)}) {
    walks.push_back({q, 0.0});
  }
  for (double edge : {-8.0, -4.0, -2.0, -1.0, -0.5, -0.25, -0.125, -0.0625, -0.03125}) {
    walks.push_back({std::nextafter(edge, -10.0), 0.0});
    walks.push_back({std::nextafter(edge, 0.0), 0.0});
  }
  walks.push_back({-3.0, -1.2345678});
  walks.push_back({-9.5, -kNearest});
  walks.push_back({-7.25, -6.0});
  for (const auto &ends : walks) {
    const double a = ends.first; // (a lambda cannot capture a structured binding in C++20)
    const double b = ends.second;
    const double expected = reference::trapeze_normale(a, b);
    for (unsigned control : {floating_point::kMxcsrPowerOn, floating_point::kProbeMxcsr}) {
      const auto want = oracles::under_mxcsr_with_flags(
          control, [&] { return utrapeze::walk_steps_scalar(a, utrapeze::density(a), 0.0, b); });
      const auto got = oracles::under_mxcsr_with_flags(control, [&] { return walk(a, b); });
      EXPECT_EQ(bits_of(want.result), bits_of(expected)) << a << " .. " << b;
      EXPECT_EQ(bits_of(got.result), bits_of(want.result))
          << std::hexfloat << a << " .. " << b << ", MXCSR " << control;
      EXPECT_EQ(got.flags, want.flags)
          << std::hexfloat << a << " .. " << b << ", MXCSR " << control;
    }
  }
  for (double q : {-9.75, -15.0}) {
    const auto want = oracles::under_mxcsr_with_flags(floating_point::kProbeMxcsr, [&] {
      return utrapeze::fnorm_with(utrapeze::WalkPath::kPlainScalar, q);
    });
    const auto got = oracles::under_mxcsr_with_flags(
        floating_point::kProbeMxcsr, [&] { return utrapeze::fnorm_with(certified_.path, q); });
    EXPECT_EQ(bits_of(got.result), bits_of(want.result)) << "q = " << q;
    EXPECT_EQ(got.flags, want.flags) << "q = " << q;
  }
}

// Random q in [-9.5, 0) (fixed seed), under the probe programs' MXCSR.
TEST_P(CertifiedWalk, RandomArgumentsMatchThePlainWalk) {
  std::mt19937_64 random(20261225);
  std::uniform_real_distribution<double> argument(-9.5, 0.0);
  for (int i = 0; i < 200; ++i) {
    const double q = argument(random);
    const double expected = reference::trapeze_normale(q, 0.0);
    const double result =
        oracles::under_mxcsr(floating_point::kProbeMxcsr, [&] { return walk(q, 0.0); });
    EXPECT_EQ(bits_of(result), bits_of(expected)) << std::hexfloat << "q = " << q;
  }
}

// Each branch forced: no group certified (threshold 0), no exact start, a
// long exact start; the bits stay the plain walk's.
TEST_P(CertifiedWalk, ForcedBranchesKeepThePlainWalksBits) {
  const CertifiedTuning tunings[] = {{false, 1024}, {true, 0}, {true, 300000}, {false, 0}};
  for (double q : {-9.5, -3.3, -0.7}) {
    const double expected = reference::trapeze_normale(q, 0.0);
    for (const CertifiedTuning &tuning : tunings) {
      EXPECT_EQ(bits_of(walk(q, 0.0, tuning)), bits_of(expected))
          << "q = " << q << ", certify " << tuning.certify << ", exact start "
          << tuning.exact_start_steps;
    }
  }
}

// Every group sent down the failing group's branch with lanes of it forced
// exact besides those that fail the block's own threshold: lane l holds the
// group's steps U*l + 1 .. U*l + U, so lane 0 takes its first steps (the
// density before the group), the top lane its last (the density after it,
// which the next group and the exact walk take over), and the lanes between
// its middle; with none forced, the failing lanes only, each group's others
// keeping the group loop's m. The masks name lanes of eight-lane paths; a
// path of fewer lanes ignores the bits above its own (0x08 is the last lane
// of four). Bits and flags of the plain walk, under the probe programs'
// MXCSR.
TEST_P(CertifiedWalk, ForcedExactLanesKeepThePlainWalksBitsAndFlags) {
  struct Forced {
    const char *what;
    std::uint32_t lanes;
  };
  const Forced forced[] = {
      {"first steps", 0x01},        {"middle steps", 0x06},   {"last steps of eight lanes", 0x80},
      {"last steps of four", 0x08}, {"first and last", 0x81}, {"the failing lanes only", 0x00}};
  for (double q : {-9.5, -5.0, -3.3, -0.7}) {
    const auto want = oracles::under_mxcsr_with_flags(floating_point::kProbeMxcsr, [&] {
      return utrapeze::walk_steps_scalar(q, utrapeze::density(q), 0.0, 0.0);
    });
    for (const Forced &f : forced) {
      const CertifiedTuning tuning{false, utrapeze::certified::kExactStartSteps, f.lanes};
      const auto got = oracles::under_mxcsr_with_flags(floating_point::kProbeMxcsr,
                                                       [&] { return walk(q, 0.0, tuning); });
      EXPECT_EQ(bits_of(got.result), bits_of(want.result)) << "q = " << q << ", " << f.what;
      EXPECT_EQ(got.flags, want.flags) << "q = " << q << ", " << f.what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, CertifiedWalk, testing::ValuesIn(test_paths::kCertifiedPaths),
                         test_paths::certified_path_name);

} // namespace
