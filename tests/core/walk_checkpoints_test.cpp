// The checkpoints of the walk from 0 (core/tables/walk_checkpoints.h): the table
// regenerated from its definition and compared entry by entry, and FNORM
// resumed from it against the plain walk from 0, bit for bit, on every path.

#include "core/tables/walk_checkpoints.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "core/dispatch/cpu_features.h"
#include "core/dispatch/walk.h"
#include "core/utrapeze.h"
#include "floating_point/control_words.h"
#include "oracles/bits.h"
#include "oracles/mxcsr_scope.h"
#include "oracles/reference_walk.h"
#include "oracles/walk_with.h"

namespace {

using utrapeze::kWalkCheckpointCount;
using utrapeze::kWalkCheckpoints;
using utrapeze::WalkCheckpoint;
using utrapeze::WalkPath;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr unsigned kFlagBits = 0x3F;
constexpr unsigned kPrecisionFlag = 0x20;

struct Regenerated {
  std::vector<WalkCheckpoint> checkpoints;
  double settle_abscissa; // start of the first full step at or beyond 1 that adds nothing
  unsigned flags;         // MXCSR exception flags the walk raised
};

// The definition of the table, written out with the reference density: the
// plain walk from 0, its state every kCheckpointInterval steps, up to the
// first checkpoint at or after the step from an abscissa >= 1 whose trapezoid
// leaves the sum unchanged. Runs under the given MXCSR.
Regenerated regenerate(unsigned control) {
  const oracles::MxcsrScope scope(control & ~kFlagBits);
  Regenerated r{{}, 0.0, 0};
  double x = 0.0;
  double fx = reference::density(x);
  double surface = 0.0;
  bool settled = false;
  for (std::int64_t n = 0;; ++n) {
    if (n % utrapeze::kCheckpointInterval == 0) {
      r.checkpoints.push_back({x, fx, surface});
      if (settled) {
        break;
      }
    }
    const double x_next = x + reference::kEpsilon;
    const double fx_next = reference::density(x_next);
    const double before = surface;
    surface = before + ((fx + fx_next) * reference::kEpsilon) * 0.5;
    if (!settled && x >= 1.0 && surface == before) {
      settled = true;
      r.settle_abscissa = x;
    }
    x = x_next;
    fx = fx_next;
  }
  r.flags = oracles::current_mxcsr() & kFlagBits;
  return r;
}

const Regenerated &table_definition() {
  static const Regenerated r = regenerate(floating_point::kMxcsrPowerOn);
  return r;
}

// Round to nearest, all exceptions masked; then also with flush-to-zero and
// denormals-are-zero. The same entries under both, and the walk raises
// nothing but inexact: no value is subnormal (FTZ would have raised
// underflow), none is invalid, a division by zero or an overflow. That is
// what lets the module use the table under any exception masks and FTZ/DAZ
// as long as rounding is to nearest and precision is masked.
TEST(WalkCheckpoints, EveryEntryIsThePlainWalksStateAtItsStep) {
  using namespace floating_point;
  for (unsigned control :
       {kMxcsrPowerOn, kMxcsrPowerOn | kMxcsrFlushToZero | kMxcsrDenormalsAreZero}) {
    const Regenerated &r = control == kMxcsrPowerOn ? table_definition() : regenerate(control);
    EXPECT_EQ(r.flags, kPrecisionFlag) << "MXCSR " << std::hex << control;
    ASSERT_EQ(static_cast<std::size_t>(kWalkCheckpointCount), r.checkpoints.size());
    for (int i = 0; i < kWalkCheckpointCount; ++i) {
      const WalkCheckpoint &expected = r.checkpoints[static_cast<std::size_t>(i)];
      const WalkCheckpoint &entry = kWalkCheckpoints[i];
      EXPECT_EQ(bits_of(entry.x), bits_of(expected.x)) << "entry " << i;
      EXPECT_EQ(bits_of(entry.fx), bits_of(expected.fx)) << "entry " << i;
      EXPECT_EQ(bits_of(entry.surface), bits_of(expected.surface)) << "entry " << i;
    }
  }
}

// The last entry's sum is what every longer walk from 0 gives.
TEST(WalkCheckpoints, TheLastEntryHoldsTheSettledSum) {
  const WalkCheckpoint &last = kWalkCheckpoints[kWalkCheckpointCount - 1];
  EXPECT_GE(last.x, table_definition().settle_abscissa);
  EXPECT_LT(kWalkCheckpoints[kWalkCheckpointCount - 2].x, table_definition().settle_abscissa);
  EXPECT_EQ(bits_of(last.surface), bits_of(reference::trapeze_normale(0.0, 8.0)));
}

TEST(WalkCheckpoints, LookupFindsTheLastCheckpointAtOrBelow) {
  for (int i = 0; i < kWalkCheckpointCount; ++i) {
    const double x = kWalkCheckpoints[i].x;
    if (i > 0) {
      EXPECT_EQ(&utrapeze::last_checkpoint_at_or_below(x), &kWalkCheckpoints[i]) << i;
      EXPECT_EQ(&utrapeze::last_checkpoint_at_or_below(std::nextafter(x, 0.0)),
                &kWalkCheckpoints[i - 1])
          << i;
    }
    EXPECT_EQ(&utrapeze::last_checkpoint_at_or_below(std::nextafter(x, kInf)), &kWalkCheckpoints[i])
        << i;
  }
  const WalkCheckpoint *last = &kWalkCheckpoints[kWalkCheckpointCount - 1];
  for (double b : {5e-324, 1e300, std::numeric_limits<double>::max(), kInf}) {
    EXPECT_EQ(&utrapeze::last_checkpoint_at_or_below(b), b < 1.0 ? &kWalkCheckpoints[0] : last)
        << b;
  }
}

// The plain walk's fnorm(q). Beyond the density's zero bound every trapezoid
// is +0 (and from 2^37 on the plain walk's abscissa stops moving), so a walk
// to a larger q gives the walk to 40.
double plain_fnorm(double q) {
  static const double beyond = reference::fnorm(40.0);
  return q > 40.0 ? beyond : reference::fnorm(q);
}

double checkpoint_x(int i) {
  return kWalkCheckpoints[i].x;
}

// Arguments around the checkpoints: on one, an ulp either side, half way to
// the next one, just below the next one (the longest walk left to take).
std::vector<double> arguments_around_checkpoints() {
  const double settle = table_definition().settle_abscissa;
  const int last = kWalkCheckpointCount - 1;
  std::vector<double> q{// below the step and inside the first interval
                        5e-324, 1e-300, 1e-6, std::nextafter(reference::kEpsilon, 0.0),
                        reference::kEpsilon, 2e-5, 1e-3,
                        // the settle point and beyond
                        settle, std::nextafter(settle, 0.0), std::nextafter(settle, kInf), 7.17,
                        8.0, 38.6, 40.0, std::ldexp(1.0, 40), 1e300,
                        std::numeric_limits<double>::max(), kInf};
  for (int i : {1, 2, 97, 98, 488, 489, 699, 700, last - 1, last}) {
    const double x = checkpoint_x(i);
    q.push_back(x);
    q.push_back(std::nextafter(x, 0.0));
    q.push_back(std::nextafter(x, kInf));
    if (i < last) {
      q.push_back(0.5 * (x + checkpoint_x(i + 1)));
      q.push_back(std::nextafter(checkpoint_x(i + 1), 0.0));
    }
  }
  return q;
}

// Every path resumed from the checkpoints, and FNORM itself, under the
// default control word and under the probe programs' MXCSR.
TEST(WalkCheckpoints, ResumedWalksGiveThePlainWalksBits) {
  const unsigned saved = oracles::current_mxcsr();
  for (double q : arguments_around_checkpoints()) {
    const double expected = plain_fnorm(q);
    for (unsigned control : {saved, floating_point::kProbeMxcsr}) {
      for (WalkPath path : utrapeze::cpu_walk_paths()) {
        const double result = oracles::under_mxcsr(
            control, [&] { return utrapeze::fnorm_from_checkpoints_with(path, q); });
        EXPECT_EQ(bits_of(result), bits_of(expected))
            << std::hexfloat << "q = " << q << ", path " << utrapeze::walk_path_name(path)
            << ", MXCSR " << control;
      }
      const double result = oracles::under_mxcsr(control, [&] { return FNORM(q); });
      EXPECT_EQ(bits_of(result), bits_of(expected)) << std::hexfloat << "FNORM, q = " << q;
    }
  }
}

// TRAPEZE_NORMALE from -0 resumes from the same checkpoints: its steps take
// the same values as the walk from +0.
TEST(WalkCheckpoints, TheWalkFromMinusZeroResumesToo) {
  for (double b : {1e-6, checkpoint_x(3), std::nextafter(checkpoint_x(3), kInf), 0.75}) {
    EXPECT_EQ(bits_of(TRAPEZE_NORMALE(-0.0, b)), bits_of(reference::trapeze_normale(-0.0, b)))
        << std::hexfloat << b;
  }
}

// Control words that leave rounding to nearest and precision masked but
// take the plain scalar path: flush-to-zero, denormals-are-zero, underflow
// and denormal-operand unmasked. The table applies and the plain walk goes on
// from it. Under directed rounding it does not apply: the plain walk's sums
// there differ from the table's.
TEST(WalkCheckpoints, UsedUnderRoundToNearestOnly) {
  const double arguments[] = {checkpoint_x(98), std::nextafter(checkpoint_x(98), kInf), 2.5};
  using namespace floating_point;
  // Flush-to-zero and denormals-are-zero; precision masked with only the
  // denormal or the underflow exception masked besides; each directed rounding.
  for (unsigned control :
       {kMxcsrPowerOn | kMxcsrFlushToZero, kMxcsrPowerOn | kMxcsrDenormalsAreZero,
        kMxcsrPrecisionMask | kMxcsrDenormalMask, kMxcsrPrecisionMask | kMxcsrUnderflowMask,
        kMxcsrPowerOn | kMxcsrRoundDown, kMxcsrPowerOn | kMxcsrRoundUp,
        kMxcsrPowerOn | kMxcsrRoundTowardZero}) {
    const bool nearest = (control & kMxcsrRounding) == 0;
    const bool apply = oracles::under_mxcsr(control, utrapeze::checkpoints_apply);
    EXPECT_EQ(apply, nearest) << std::hex << "MXCSR " << control;
    for (double q : arguments) {
      const double result = oracles::under_mxcsr(control, [&] { return FNORM(q); });
      const double expected = oracles::under_mxcsr(control, [&] { return reference::fnorm(q); });
      EXPECT_EQ(bits_of(result), bits_of(expected))
          << std::hexfloat << "q = " << q << ", MXCSR " << control;
    }
    if (!nearest) {
      const double sum = oracles::under_mxcsr(
          control, [&] { return reference::trapeze_normale(0.0, checkpoint_x(98)); });
      EXPECT_NE(bits_of(sum), bits_of(kWalkCheckpoints[98].surface)) << std::hex << control;
    }
  }
}

} // namespace
