#include "core/utrapeze.h"

#include "core/dispatch/walk.h"
#include "core/scalar/density.h"
#include "core/scalar/signalling_compare.h"

// Both routines stay real functions with their own names in the debug
// information: the failure reports name them in their back-trace lines.
#if defined(__clang__)
#define UTRAPEZE_ROUTINE __attribute__((noinline))
#else
#define UTRAPEZE_ROUTINE __attribute__((noipa))
#endif

namespace {
// The integration step, in the writable data where the module has always kept
// it (why: utrapeze.h); kept though no walk reads it, and out of .rdata.
[[gnu::used, gnu::section(".data")]] double EPSILON = utrapeze::kIntegrationStep;
} // namespace

extern "C" {

UTRAPEZE_ROUTINE double TRAPEZE_NORMALE(double A, double B) {
  if (utrapeze::less(B, A)) {
    return 0.0;
  }
  const double TEMP = utrapeze::kDensityFactor;
  const double SURFACE = 0.0;
  const double X = A;
  if (!utrapeze::less(X, B)) {
    return SURFACE;
  }
  // Every walk takes the step kIntegrationStep, the value EPSILON holds.
  // From 0 (either sign: the steps' values are the same) up to a B that is
  // now known to be above 0 and not NaN, the walk shares its first steps with
  // every other walk from 0 and resumes from their table of checkpoints
  // (tables/walk_checkpoints.h), where they apply under the thread's MXCSR
  // (dispatch/walk.h).
  if (utrapeze::equal(X, 0.0) && utrapeze::checkpoints_apply()) {
    return utrapeze::walk_up_from_zero(B);
  }
  // The first step's density, squared here so that an abscissa too large to
  // square overflows in this routine, at the start of the walk.
  const double SQUARE = utrapeze::opaque(X * X);
  const double FX = utrapeze::exponential(SQUARE * -0.5) * TEMP;
  return utrapeze::walk(X, FX, SURFACE, B);
}

UTRAPEZE_ROUTINE double FNORM(double Q) {
  if (utrapeze::equal(Q, 0.0)) {
    return 0.5;
  }
  if (utrapeze::less(Q, 0.0)) {
    return 0.5 - TRAPEZE_NORMALE(Q, 0.0);
  }
  return TRAPEZE_NORMALE(0.0, Q) + 0.5;
}

} // extern "C"
