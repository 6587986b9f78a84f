// fnorm under every rounding mode and under flush-to-zero with
// denormals-are-zero, against the reference walk run under the same MXCSR,
// for arguments on the side of each shortcut's limit where the walk promises
// the plain walk's bits, right up to the limit: the zero stretch skipped in
// closed form below -kZeroDensityBound, the end of the walk at
// kZeroDensityBound, the checkpoints (which apply under FTZ and DAZ too), and
// under round to nearest the lane paths with their late start and early end.

#include <cmath>
#include <gtest/gtest.h>

#include "core/scalar/density.h"
#include "core/utrapeze.h"
#include "floating_point/control_words.h"
#include "oracles/bits.h"
#include "oracles/mxcsr_scope.h"
#include "oracles/reference_walk.h"

namespace {

using namespace floating_point;

struct ControlState {
  const char *name;
  unsigned mxcsr;
};
constexpr ControlState kControlStates[] = {
    {"nearest", kMxcsrPowerOn},
    {"down", kMxcsrPowerOn | kMxcsrRoundDown},
    {"up", kMxcsrPowerOn | kMxcsrRoundUp},
    {"toward zero", kMxcsrPowerOn | kMxcsrRoundTowardZero},
    {"nearest, FTZ and DAZ", kMxcsrPowerOn | kMxcsrFlushToZero | kMxcsrDenormalsAreZero},
};

struct Results {
  double fnorm;
  double reference;
};

// Both walks of q under one MXCSR. The argument and the results pass through
// volatiles, so that no part of either walk is evaluated at compile time,
// under round to nearest, or moved out of the scope of the MXCSR.
Results walks_under(unsigned mxcsr, double q) {
  volatile double argument = q;
  volatile double fnorm = 0.0;
  volatile double reference = 0.0;
  {
    const oracles::MxcsrScope scope(mxcsr);
    fnorm = FNORM(argument);
    reference = reference::fnorm(argument);
  }
  return {fnorm, reference};
}

TEST(RoundingModes, ShortcutsKeepThePlainWalksBitsOnTheirPromisedSide) {
  const double bound = utrapeze::kZeroDensityBound;
  // The skip's bound itself and the walks just above it, where the densities
  // are +0 and then subnormal; starts in the late start's reach, one just
  // below its limit; walks from 0 resumed from a checkpoint, one ending where
  // the lane paths' early end begins, one just below the bound.
  const double arguments[] = {-bound,  std::nextafter(-bound, 0.0),  -38.624, -38.55,
                              -38.505, std::nextafter(-9.5, -bound), -10.0,   2.0,
                              7.2,     std::nextafter(bound, 0.0)};

  for (const ControlState &state : kControlStates) {
    for (double q : arguments) {
      const Results r = walks_under(state.mxcsr, q);
      EXPECT_EQ(bits_of(r.fnorm), bits_of(r.reference))
          << std::hexfloat << "q = " << q << ", rounding " << state.name << std::defaultfloat
          << " (fnorm " << r.fnorm << ", reference " << r.reference << ")";
    }
  }
}

} // namespace
