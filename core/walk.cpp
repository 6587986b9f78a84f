#include "core/walk.h"

#include <xmmintrin.h>

#include "core/density.h"
#include "core/signalling_compare.h"
#include "core/zero_stretch.h"

namespace utrapeze {
namespace {

// MXCSR bits the fast paths rely on: precision, underflow and denormal
// exceptions masked, round to nearest, no flush-to-zero, no denormals-are-zero.
constexpr unsigned kFastControlMask = 0xF940;
constexpr unsigned kFastControlValue = 0x1900;

} // namespace

WalkPath preferred_walk_path() {
  if ((_mm_getcsr() & kFastControlMask) != kFastControlValue) {
    return WalkPath::kPlainScalar;
  }
  return cpu_supports_avx2() ? WalkPath::kAvx2 : WalkPath::kSse2;
}

double walk_with(WalkPath path, double x, double fx, double b, double eps) {
  if (less_equal(b, -kZeroDensityBound)) {
    return 0.0; // every abscissa of the walk has density +0
  }
  if (less_equal(x, -kZeroDensityBound)) {
    // fx is +0 here and stays the density of the abscissa reached.
    x = skip_zero_stretch(x, eps, -kZeroDensityBound);
  }
  switch (path) {
  case WalkPath::kPlainScalar:
    return walk_steps_scalar(x, fx, b, eps, false);
  case WalkPath::kScalar:
    return walk_steps_scalar(x, fx, b, eps, true);
  case WalkPath::kSse2:
    return walk_steps_sse2(x, fx, b, eps);
  case WalkPath::kAvx2:
    return walk_steps_avx2(x, fx, b, eps);
  }
  return walk_steps_scalar(x, fx, b, eps, false);
}

double walk(double x, double fx, double b, double eps) {
  return walk_with(preferred_walk_path(), x, fx, b, eps);
}

} // namespace utrapeze
