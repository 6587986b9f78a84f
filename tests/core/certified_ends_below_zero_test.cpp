// Walks of the certified paths that end below 0, against the reference walk's
// bits and flags. A wrong integer of one step made while the sum is small
// mostly disappears again before 0 (at each later binade crossing of the
// sum the wrong and the right sums meet with a probability of about 1/2),
// so walks to 0 see mainly the errors made late; these walks end soon after
// their certified steps, most of them deep in the tail with short spans,
// where t/u is near 2^42 to 2^44 and the certification's margin is least.

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

#include "core/certified/certified_budget.h"
#include "core/dispatch/cpu_features.h"
#include "core/dispatch/walk.h"
#include "core/dispatch/walk_path_steps.h"
#include "core/scalar/deep_tail.h"
#include "core/scalar/deep_tail_bound.h"
#include "core/scalar/density.h"
#include "floating_point/control_words.h"
#include "oracles/bits.h"
#include "oracles/mxcsr_scope.h"
#include "oracles/reference_walk.h"
#include "oracles/walk_with.h"
#include "tests/core/certified_paths.h"

namespace {

constexpr double kFarthest = utrapeze::certified::kFarthestAbscissa;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr unsigned kProbeMxcsr = floating_point::kProbeMxcsr;
constexpr unsigned kPowerOn = floating_point::kMxcsrPowerOn;

using test_paths::CertifiedPath;

struct Ends {
  double a, b;
};

// Random walks a < b < 0 (fixed seed): three in four start in [-9.5, -7.5],
// the rest in [-7.5, -0.05]; the spans are log-uniform in [0.013, 0.5], so
// most are short (the exact start's 1 024 steps, then a few blocks of
// certified steps).
std::vector<Ends> random_walks(int count, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> deep(-kFarthest, -7.5);
  std::uniform_real_distribution<double> nearer(-7.5, -0.05);
  std::uniform_real_distribution<double> log_span(std::log(0.013), std::log(0.5));
  std::vector<Ends> walks;
  while (static_cast<int>(walks.size()) < count) {
    const double a = random() % 4 != 0 ? deep(random) : nearer(random);
    const double b = a + std::exp(log_span(random));
    if (b < 0.0) {
      walks.push_back({a, b});
    }
  }
  return walks;
}

double above(double x) {
  return std::nextafter(x, kInf);
}
double below(double x) {
  return std::nextafter(x, -kInf);
}

// Each abscissa binade edge of the certified range, from -8 to -1/128, with
// the walk's neighbours: walks ending on the edge, on either side of it,
// starting on either side of it, and across it; the spans shrink with the
// edge so that every b stays below 0. And walks from the far end of the
// range with short spans.
std::vector<Ends> edge_walks() {
  std::vector<Ends> walks;
  for (double edge = -8.0; edge <= -0x1p-7; edge *= 0.5) {
    const double span = std::fmin(0.05, -edge * 0.5);
    walks.push_back({edge - span, edge});
    walks.push_back({edge - span, below(edge)});
    walks.push_back({edge - span, above(edge)});
    walks.push_back({edge - span, edge + span * 0.5});
    walks.push_back({below(edge), edge + span * 0.5});
    walks.push_back({above(edge), edge + span * 0.5});
    walks.push_back({edge, edge + span * 0.5});
  }
  for (double span : {0.0125, 0.013, 0.02, 0.05, 0.25}) {
    walks.push_back({-kFarthest, -kFarthest + span});
    walks.push_back({above(-kFarthest), -kFarthest + span});
  }
  return walks;
}

using Call = oracles::WithFlags<double>;

class CertifiedEndsBelowZero : public testing::TestWithParam<CertifiedPath> {
protected:
  void SetUp() override {
    certified_ = GetParam();
    TAKE_CERTIFIED_FORM_OR_SKIP(certified_);
  }
  // The path's form this CPU runs: the path or its emulated form.
  CertifiedPath certified_{};

  // TRAPEZE_NORMALE(a, b) on the path and in the reference walk, bits and
  // flags, under the control word given; true when they agree.
  bool expect_plain_walk(const Ends &ends, unsigned control) const {
    const Call want = oracles::under_mxcsr_with_flags(
        control, [&] { return reference::trapeze_normale(ends.a, ends.b); });
    const Call got = oracles::under_mxcsr_with_flags(
        control, [&] { return utrapeze::trapeze_normale_with(certified_.path, ends.a, ends.b); });
    EXPECT_EQ(bits_of(got.result), bits_of(want.result))
        << std::hexfloat << ends.a << " .. " << ends.b << ", MXCSR " << control;
    EXPECT_EQ(got.flags, want.flags)
        << std::hexfloat << ends.a << " .. " << ends.b << ", MXCSR " << control;
    return bits_of(got.result) == bits_of(want.result) && got.flags == want.flags;
  }
};

TEST_P(CertifiedEndsBelowZero, RandomShortWalksMatchTheReferenceWalk) {
  int differences = 0;
  for (const Ends &ends : random_walks(1200, 20270102)) {
    differences += expect_plain_walk(ends, kProbeMxcsr) ? 0 : 1;
  }
  EXPECT_EQ(differences, 0) << "walks that differ";
}

TEST_P(CertifiedEndsBelowZero, WalksAtTheAbscissaBinadeEdgesMatchTheReferenceWalk) {
  int differences = 0;
  for (const Ends &ends : edge_walks()) {
    for (unsigned control : {kPowerOn, kProbeMxcsr}) {
      differences += expect_plain_walk(ends, control) ? 0 : 1;
    }
  }
  EXPECT_EQ(differences, 0) << "walks that differ";
}

// The late start's two sums (from its start at -9.5 or just above it, at 0
// and at its bound U) walked to ends b < 0: each against the reference walk
// from that start with that sum, and the flags against the two reference
// walks'. The pair takes the certified steps once both sums lie in one
// binade, some thousands of steps in.
TEST_P(CertifiedEndsBelowZero, LateStartsTwoSumsMatchTheReferenceWalks) {
  const utrapeze::LaneSteps steps = utrapeze::lane_steps(certified_.path);
  std::mt19937_64 random(20270103);
  std::uniform_real_distribution<double> argument(-13.0, -kFarthest);
  std::uniform_real_distribution<double> log_span(std::log(0.06), std::log(1.5));
  int differences = 0;
  for (int i = 0; i < 160; ++i) {
    const double q = argument(random);
    const double start = utrapeze::deep_tail_start(q, kFarthest);
    const double bound = utrapeze::deep_tail_bound(start);
    const double b = start + std::exp(log_span(random));
    const Call low = oracles::under_mxcsr_with_flags(
        kProbeMxcsr, [&] { return reference::trapeze_from(start, b, 0.0); });
    const Call high = oracles::under_mxcsr_with_flags(
        kProbeMxcsr, [&] { return reference::trapeze_from(start, b, bound); });
    const auto got = oracles::under_mxcsr_with_flags(kProbeMxcsr, [&] {
      return steps.two_sums(start, utrapeze::density(start), {utrapeze::SumLanes{0.0, bound}}, b);
    });
    EXPECT_EQ(bits_of(got.result.low()), bits_of(low.result))
        << std::hexfloat << "from " << start << " to " << b << ", sum 0";
    EXPECT_EQ(bits_of(got.result.high()), bits_of(high.result))
        << std::hexfloat << "from " << start << " to " << b << ", sum " << bound;
    EXPECT_EQ(got.flags, low.flags | high.flags) << std::hexfloat << start << " .. " << b;
    differences += bits_of(got.result.low()) != bits_of(low.result) ||
                   bits_of(got.result.high()) != bits_of(high.result);
  }
  EXPECT_EQ(differences, 0) << "walks that differ";
}

INSTANTIATE_TEST_SUITE_P(Paths, CertifiedEndsBelowZero,
                         testing::ValuesIn(test_paths::kCertifiedPaths),
                         test_paths::certified_path_name);

} // namespace
