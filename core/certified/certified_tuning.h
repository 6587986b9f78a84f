#pragma once
// The settings of the certified steps that the tests vary to force each of
// their branches (certified_lanes.h); the paths themselves run the defaults.

#include <cstdint>

#include "core/certified/certified_budget.h"
#include "core/scalar/sum_pair.h"

namespace utrapeze {

struct CertifiedTuning {
  bool certify = true; // false: an acceptance threshold of 0, every group exact
  std::int64_t exact_start_steps = certified::kExactStartSteps;
};

// The certified paths' steps with one sum and with two, tuned.
double walk_steps_avx512_certified_tuned(double x, double fx, double surface, double b, double eps,
                                         const CertifiedTuning &tuning);
SumPair walk_steps_avx512_certified_tuned(double x, double fx, SumPair surface, double b,
                                          double eps, const CertifiedTuning &tuning);
double walk_steps_avx2_certified_tuned(double x, double fx, double surface, double b, double eps,
                                       const CertifiedTuning &tuning);
SumPair walk_steps_avx2_certified_tuned(double x, double fx, SumPair surface, double b, double eps,
                                        const CertifiedTuning &tuning);

} // namespace utrapeze
