#pragma once
// The certified paths' steps with their settings (certified_tuning.h), for
// the tests that force each of their branches, declared from the path list:
// walk_steps_<name>_tuned with one sum and with two for every certified row.

#include "core/certified/certified_tuning.h"
#include "core/dispatch/walk_paths.h"
#include "core/scalar/sum_pair.h"

namespace utrapeze {

#define UTRAPEZE_NO_TUNED_STEPS(id, name, needs, ops)
#define UTRAPEZE_DECLARE_TUNED_STEPS(id, name, needs, ops, exact)                                  \
  double walk_steps_##name##_tuned(double x, double fx, double surface, double b,                  \
                                   const CertifiedTuning &tuning);                                 \
  SumPair walk_steps_##name##_tuned(double x, double fx, SumPair surface, double b,                \
                                    const CertifiedTuning &tuning);
UTRAPEZE_EVERY_LANE_WALK_PATH(UTRAPEZE_NO_TUNED_STEPS, UTRAPEZE_DECLARE_TUNED_STEPS)
#undef UTRAPEZE_DECLARE_TUNED_STEPS

// A certified path with its tuned steps (one sum), every certified row in
// the list's order.
struct CertifiedPathSteps {
  WalkPath path;
  double (*tuned)(double x, double fx, double surface, double b, const CertifiedTuning &tuning);
};
#define UTRAPEZE_CERTIFIED_PATH_STEPS(id, name, needs, ops, exact)                                 \
  CertifiedPathSteps{WalkPath::id, walk_steps_##name##_tuned},
inline constexpr CertifiedPathSteps kCertifiedPathSteps[] = {
    UTRAPEZE_EVERY_LANE_WALK_PATH(UTRAPEZE_NO_TUNED_STEPS, UTRAPEZE_CERTIFIED_PATH_STEPS)};
#undef UTRAPEZE_CERTIFIED_PATH_STEPS
#undef UTRAPEZE_NO_TUNED_STEPS

} // namespace utrapeze
