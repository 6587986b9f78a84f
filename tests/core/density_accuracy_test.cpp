// The density's accuracy, which the walk's early end relies on (settled_sum.h):
// against exp and sqrt in the x87 extended format (64-bit significands, an
// independent evaluation), the density of every abscissa sampled over the
// walk's range is within a relative 1e-13 while it is a normal number.
#include "core/scalar/density.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

long double reference_density(double x) {
  const long double wide = x;
  return std::exp(-(wide * wide) / 2.0L) / std::sqrt(2.0L * 3.14159265358979323846264338327950288L);
}

// Abscissae from 0 to the zero-density bound: a regular grid, the grid's
// neighbours one ulp away, and random points.
std::vector<double> abscissae() {
  std::vector<double> xs;
  for (double x = 0.0; x < utrapeze::kZeroDensityBound; x += 1.0 / 64) {
    xs.push_back(x);
    xs.push_back(std::nextafter(x, 0.0));
    xs.push_back(std::nextafter(x, 100.0));
  }
  std::mt19937_64 random(20261224);
  std::uniform_real_distribution<double> uniform(0.0, utrapeze::kZeroDensityBound);
  for (int i = 0; i < 20000; ++i)
    xs.push_back(uniform(random));
  return xs;
}

TEST(Density, RelativeErrorBelowOneTenthOfAPicoWhileNormal) {
  long double worst = 0.0L;
  double worst_at = 0.0;
  int normal = 0;
  for (const double x : abscissae()) {
    const double d = utrapeze::density(x);
    ASSERT_EQ(d, utrapeze::density(-x)) << "x = " << x;
    if (d < DBL_MIN)
      continue;
    ++normal;
    const long double reference = reference_density(x);
    const long double error = std::fabs((d - reference) / reference);
    if (error > worst) {
      worst = error;
      worst_at = x;
    }
  }
  EXPECT_LT(worst, 1e-13L) << "at x = " << worst_at;
  // The grid reaches the subnormal densities near the bound, so the normal
  // ones were all sampled.
  EXPECT_GT(normal, 20000);
  EXPECT_LT(utrapeze::density(38.0), DBL_MIN);
}

} // namespace
