#include "core/utrapeze.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "core/dispatch/walk.h"
#include "core/scalar/density.h"
#include "core/scalar/zero_stretch.h"
#include "core/utrapeze_on_path.h"
#include "floating_point/control_words.h"
#include "oracles/bits.h"
#include "oracles/mxcsr_scope.h"
#include "oracles/reference_walk.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::string fifteen_digits(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.14e", x);
  return text;
}

// Arguments whose walks are short: tiny ones, steps around EPSILON, the
// region where the abscissa's ulp is 2^-68 (where x + EPSILON can tie), and a
// few ordinary values.
TEST(Fnorm, ShortWalksMatchThePlainWalkBitForBit) {
  const double eps = 1e-05;
  const double tie_region = std::ldexp(1.0, -16);
  const double arguments[] = {5e-324,
                              1e-300,
                              1e-20,
                              1e-6,
                              9.99999e-6,
                              std::nextafter(eps, 0.0),
                              eps,
                              std::nextafter(eps, 1.0),
                              1.5e-5,
                              2e-5,
                              3e-5,
                              1e-4,
                              0.001,
                              0.0123,
                              tie_region,
                              std::nextafter(tie_region, 0.0),
                              std::nextafter(tie_region, 1.0),
                              2 * tie_region,
                              std::nextafter(2 * tie_region, 1.0),
                              0.1,
                              0.25,
                              0.5,
                              0.75,
                              1.0,
                              std::nextafter(1.0, 2.0),
                              1.25,
                              2.0 / 3.0};
  for (double q : arguments) {
    for (double signed_q : {q, -q}) {
      EXPECT_EQ(bits_of(FNORM(signed_q)), bits_of(reference::fnorm(signed_q)))
          << std::hexfloat << signed_q;
    }
  }
}

class LongWalk : public testing::TestWithParam<double> {};

TEST_P(LongWalk, MatchesThePlainWalkBitForBit) {
  const double q = GetParam();
  EXPECT_EQ(bits_of(FNORM(q)), bits_of(reference::fnorm(q))) << std::hexfloat << q;
}

// Ordinary arguments, the region where the density underflows (about
// -38.6), starts inside the zero stretch and across the binade edge at 64.
INSTANTIATE_TEST_SUITE_P(Arguments, LongWalk,
                         testing::Values(1.5, -1.5, 1.96, 3.0, -3.0, 5.0, -5.0, 7.17, 8.0, 38.0,
                                         38.6, 40.0, -38.0, -38.5, -38.6, -38.604, -38.62499999,
                                         -38.625, -38.63, -39.0, -40.0, -64.00001));

TEST(Fnorm, DocumentedValues) {
  EXPECT_EQ(bits_of(FNORM(0.0)), bits_of(0.5));
  EXPECT_EQ(bits_of(FNORM(-0.0)), bits_of(0.5));
  EXPECT_EQ(bits_of(TRAPEZE_NORMALE(1.0, 0.0)), bits_of(0.0));
  for (double a : {-3.0, 0.0, 2.5, -kInf, kInf}) {
    EXPECT_EQ(bits_of(TRAPEZE_NORMALE(a, a)), bits_of(0.0)) << a;
  }
  EXPECT_EQ(fifteen_digits(FNORM(1.0)), "8.41344746067074e-01");
  EXPECT_EQ(fifteen_digits(FNORM(-1.0)), "1.58655253932921e-01");
  EXPECT_EQ(fifteen_digits(FNORM(1.5)), "9.33192798729469e-01");
  EXPECT_EQ(fifteen_digits(FNORM(1.96)), "9.75002104850497e-01");
  EXPECT_EQ(fifteen_digits(FNORM(3.0)), "9.98650101967782e-01");
  EXPECT_NEAR(FNORM(1e-6) - 0.5, 3.99e-7, 0.005e-7);
  EXPECT_EQ(bits_of(FNORM(8.0)), bits_of(FNORM(40.0)));
}

TEST(Fnorm, HugeAndInfiniteArgumentsEnd) {
  // Walking up from 0 the density is +0 from about 38.6 on.
  const double forty = FNORM(40.0);
  EXPECT_EQ(bits_of(FNORM(1e300)), bits_of(forty));
  EXPECT_EQ(bits_of(FNORM(kInf)), bits_of(forty));
  EXPECT_EQ(bits_of(FNORM(std::ldexp(1.0, 40))), bits_of(forty));
  // Below -2^37 the abscissa advances one double at a time to -2^37, so every
  // such walk ends where the walk from -2^37 ends.
  const double edge = FNORM(-std::ldexp(1.0, 37));
  EXPECT_EQ(bits_of(FNORM(-1e100)), bits_of(edge));
  EXPECT_EQ(bits_of(FNORM(-kInf)), bits_of(edge));
  EXPECT_EQ(bits_of(FNORM(-1.3407807929942596e154)), bits_of(edge));
  // A start at -1e6 is a walk that ends: all steps up to the bound add +0,
  // so its sum is that of the plain walk from where the zero stretch ends.
  const double bound = -utrapeze::kZeroDensityBound;
  for (double q : {-1e6, -std::ldexp(1.0, 37)}) {
    const double from = utrapeze::skip_zero_stretch(q, bound);
    EXPECT_EQ(bits_of(FNORM(q)), bits_of(0.5 - reference::trapeze_normale(from, 0.0))) << q;
  }
  EXPECT_LT(std::fabs(edge), 1e-11);
}

// Runs f with all exceptions masked and cleared; returns the flags raised.
template <class F> int flags_raised_by(F f) {
  std::fenv_t saved;
  std::feholdexcept(&saved);
  f();
  const int raised = std::fetestexcept(FE_ALL_EXCEPT);
  std::fesetenv(&saved);
  return raised;
}

TEST(Fnorm, MaskedNanGivesOneHalfAndRaisesInvalid) {
  double result = 0.0;
  const int raised = flags_raised_by([&] { result = FNORM(std::nan("")); });
  EXPECT_EQ(bits_of(result), bits_of(0.5));
  EXPECT_TRUE(raised & FE_INVALID);
  EXPECT_EQ(bits_of(TRAPEZE_NORMALE(0.0, std::nan(""))), bits_of(0.0));
}

TEST(Fnorm, SquaringOverflowsOnlyBeyondTheBoundary) {
  EXPECT_TRUE(flags_raised_by([] { FNORM(-1.3407807929942597e154); }) & FE_OVERFLOW);
  EXPECT_FALSE(flags_raised_by([] { FNORM(-1.3407807929942596e154); }) & FE_OVERFLOW);
  EXPECT_TRUE(flags_raised_by([] { FNORM(-1e300); }) & FE_OVERFLOW);
}

TEST(Fnorm, NoTrappableFlagForOtherArguments) {
  for (double q : {1e-300, -1e-300, 1e-5, -0.3, 1.0, -2.0, 39.0, -39.0, -1e6, 1e300, kInf, -kInf,
                   -1.3407807929942596e154, std::numeric_limits<double>::max()}) {
    const int raised = flags_raised_by([q] { FNORM(q); });
    EXPECT_EQ(raised & (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0) << q;
  }
}

} // namespace

// The entry on a given path (core/utrapeze_on_path.h, which the tests of
// each path call) is the module's own: on the path the module chooses, with
// the checkpoints, it gives FNORM's and TRAPEZE_NORMALE's bits and flags,
// under the default MXCSR, the probe programs' and one that only the plain
// walk serves (round toward zero); a NaN (invalid at the first comparison)
// only where invalid is masked.
TEST(Fnorm, TheEntryOnAPathIsTheModulesOwn) {
  const double kNan = std::numeric_limits<double>::quiet_NaN();
  struct Interval {
    double a, b;
  };
  const Interval intervals[] = {{1.0, 0.0},  {2.5, 2.5},     {0.0, 0.7},      {-0.0, 0.2},
                                {-2.0, 1.0}, {-39.0, -38.7}, {0.5, 0.5000123}};
  const unsigned saved = oracles::current_mxcsr();
  for (unsigned control : {saved, floating_point::kProbeMxcsr,
                           floating_point::kMxcsrPowerOn | floating_point::kMxcsrRoundTowardZero}) {
    const bool invalid_masked = (control & floating_point::kMxcsrInvalidMask) != 0;
    oracles::under_mxcsr(control, [&] {
      const utrapeze::WalkPath path = utrapeze::preferred_walk_path();
      for (double q : {0.0, -0.0, 1e-300, 1e-6, 0.3, 1.5, -1.5, 5.0, -9.9, 38.7, -40.0, kInf, -kInf,
                       invalid_masked ? kNan : 2.0}) {
        std::feclearexcept(FE_ALL_EXCEPT);
        const double module = FNORM(q);
        const int module_flags = std::fetestexcept(FE_ALL_EXCEPT);
        std::feclearexcept(FE_ALL_EXCEPT);
        const double on_path = utrapeze::fnorm_on(path, true, q);
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), module_flags) << q << ", MXCSR " << control;
        EXPECT_EQ(bits_of(on_path), bits_of(module)) << q << ", MXCSR " << control;
      }
      for (const Interval &i : intervals) {
        EXPECT_EQ(bits_of(utrapeze::trapeze_normale_on(path, true, i.a, i.b)),
                  bits_of(TRAPEZE_NORMALE(i.a, i.b)))
            << i.a << " .. " << i.b << ", MXCSR " << control;
      }
    });
  }
}
