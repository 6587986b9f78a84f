// The lane densities of every lane path against the scalar density, bit for
// bit, over the walk's abscissae: a grid over [-38.7, 0] and its mirror, the
// far tail where 2^k leaves the normal range and the exponential underflows,
// random abscissae (whose groups need every selection at once), runs of
// consecutive doubles on both sides of every branch limit of the exponential
// and of every selection bound of the lanes, and magnitudes down to 1e-320
// and +-0; under the default MXCSR and under the probe programs' MXCSR.
//
// The figures are kept small for the suite; QP_LANE_DENSITY_SCALE=N (an
// integer) multiplies every count by N for a one-off long run.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "core/dispatch/lane_densities.h"
#include "core/scalar/density.h"
#include "core/scalar/exponential.h"
#include "floating_point/control_words.h"
#include "oracles/bits.h"
#include "oracles/mxcsr_scope.h"
#include "tests/core/walk_path_params.h"

namespace {

using utrapeze::WalkPath;

std::int64_t scale() {
  const char *text = std::getenv("QP_LANE_DENSITY_SCALE");
  const long value = text == nullptr ? 1 : std::strtol(text, nullptr, 10);
  return value > 0 ? value : 1;
}

// `count` abscissae evenly spread over [from, to], in order.
void add_grid(std::vector<double> &x, double from, double to, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    x.push_back(from + (to - from) * (static_cast<double>(i) / static_cast<double>(count - 1)));
  }
}

// `count` consecutive doubles on each side of `limit`, in order, and the
// same for -limit.
void add_run_around(std::vector<double> &x, double limit, std::int64_t count) {
  for (const double centre : {limit, -limit}) {
    double below = centre;
    for (std::int64_t i = 0; i < count; ++i) {
      below = std::nextafter(below, -INFINITY);
    }
    for (std::int64_t i = 0; i < 2 * count; ++i) {
      x.push_back(below);
      below = std::nextafter(below, INFINITY);
    }
  }
}

// The abscissa magnitude whose density argument (x*x)*(-0.5) is about t.
double abscissa_of_argument(double t) {
  return std::sqrt(-2.0 * t);
}

std::vector<double> abscissae() {
  using namespace utrapeze::exp_constants;
  const std::int64_t n = scale();
  std::vector<double> x;
  add_grid(x, -38.7, 0.0, 120000 * n);
  add_grid(x, 0.0, 38.7, 40000 * n);
  add_grid(x, -38.7, -37.4, 40000 * n);
  std::mt19937_64 random(20261225);
  std::uniform_real_distribution<double> anywhere(-38.7, 38.7);
  for (std::int64_t i = 0; i < 40000 * n; ++i) {
    x.push_back(anywhere(random));
  }
  // The exponential's branches: tiny argument, k = 0, k = -1, 2^k below the
  // normal range (k = -1021 is the last normal one), underflow to +0; the
  // lanes' selection bounds; the density's zero bound.
  const double limits[] = {abscissa_of_argument(-0x1p-28),
                           abscissa_of_argument(-0x1.62E42p-2),
                           abscissa_of_argument(-0x1.0A2B2p+0),
                           abscissa_of_argument(-1021.5 * 0.6931471805599453),
                           abscissa_of_argument(kUnderflowThreshold),
                           1e-4,
                           1.45,
                           37.5,
                           utrapeze::kZeroDensityBound};
  for (double limit : limits) {
    add_run_around(x, limit, 2000 * n);
  }
  // Tiny magnitudes, both signs, and the zeros.
  for (std::int64_t i = 0; i < 2000 * n; ++i) {
    const double magnitude =
        std::pow(10.0, -320.0 + 320.0 * static_cast<double>(i) / static_cast<double>(2000 * n));
    x.push_back(magnitude);
    x.push_back(-magnitude);
  }
  x.push_back(0.0);
  x.push_back(-0.0);
  return x;
}

class LaneDensities : public testing::TestWithParam<WalkPath> {};

TEST_P(LaneDensities, MatchTheScalarDensityBitForBit) {
  WalkPath path = GetParam();
  TAKE_FORM_OR_SKIP(path);
  const std::vector<double> x = abscissae();
  std::vector<double> f(x.size());
  const unsigned saved = oracles::current_mxcsr();
  for (unsigned control : {saved, floating_point::kProbeMxcsr}) {
    oracles::under_mxcsr(control, [&] {
      utrapeze::lane_densities(path, x.data(), f.data(), static_cast<std::int64_t>(x.size()));
    });
    std::int64_t differences = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (bits_of(f[i]) != bits_of(utrapeze::density(x[i]))) {
        if (++differences <= 5) {
          ADD_FAILURE() << std::hexfloat << "x = " << x[i] << ": " << f[i] << " instead of "
                        << utrapeze::density(x[i]) << ", MXCSR " << control;
        }
      }
    }
    EXPECT_EQ(differences, 0) << "of " << x.size() << " abscissae, MXCSR " << control;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, LaneDensities,
                         testing::ValuesIn(test_paths::every_walk_path(false)),
                         test_paths::path_name);
// (A build whose instruction set has no lane path yet has no case.)
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LaneDensities);

} // namespace
