#pragma once
// The certified paths with their tuned steps, for the tests that force their
// branches; each test skips the paths this CPU or system does not run.

#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include "core/certified/certified_tuning.h"
#include "core/dispatch/walk_paths.h"

namespace test_paths {

struct CertifiedPath {
  const char *name;
  double (*steps)(double x, double fx, double surface, double b, double eps,
                  const utrapeze::CertifiedTuning &tuning);
  utrapeze::WalkPath path;
};

inline void PrintTo(const CertifiedPath &path, std::ostream *out) {
  *out << path.name;
}

inline constexpr CertifiedPath kCertifiedPaths[] = {
    {"avx512_certified", utrapeze::walk_steps_avx512_certified_tuned,
     utrapeze::WalkPath::kAvx512Certified},
    {"avx2_certified", utrapeze::walk_steps_avx2_certified_tuned,
     utrapeze::WalkPath::kAvx2Certified},
};

inline std::string certified_path_name(const testing::TestParamInfo<CertifiedPath> &info) {
  return info.param.name;
}

} // namespace test_paths

// Skips the running test where this CPU or system does not run the
// certified path (GTEST_SKIP returns from the test body, hence a macro).
#define SKIP_UNLESS_THIS_CPU_RUNS_CERTIFIED(certified)                                             \
  if (!utrapeze::cpu_runs((certified).path))                                                       \
  GTEST_SKIP() << "this CPU or system does not run the " << (certified).name << " path"
