#pragma once
// The certified paths with their tuned steps, every certified row of the
// path list (core/dispatch/certified_path_steps.h), for the tests that force
// their branches; each test runs the path, or its emulated form where this
// CPU lacks the path's instructions, and skips where it runs neither.

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "core/dispatch/certified_path_steps.h"
#include "tests/core/walk_path_params.h"

namespace test_paths {

struct CertifiedPath {
  const char *name;
  double (*steps)(double x, double fx, double surface, double b,
                  const utrapeze::CertifiedTuning &tuning);
  utrapeze::WalkPath path;
};

inline void PrintTo(const CertifiedPath &path, std::ostream *out) {
  *out << path.name;
}

inline std::vector<CertifiedPath> certified_paths() {
  std::vector<CertifiedPath> paths;
  for (const utrapeze::CertifiedPathSteps &steps : utrapeze::kCertifiedPathSteps) {
    paths.push_back({utrapeze::walk_path_name(steps.path), steps.tuned, steps.path});
  }
  return paths;
}
inline const std::vector<CertifiedPath> kCertifiedPaths = certified_paths();

inline std::string certified_path_name(const testing::TestParamInfo<CertifiedPath> &info) {
  return info.param.name;
}

// The form of `certified` this CPU runs (see form_this_cpu_runs).
inline bool take_certified_form(CertifiedPath &certified) {
  utrapeze::WalkPath form = certified.path;
  if (!take_form_this_cpu_runs(form)) {
    return false;
  }
  for (const CertifiedPath &other : kCertifiedPaths) {
    if (other.path == form) {
      certified = other;
    }
  }
  return true;
}

} // namespace test_paths

// Makes `certified` (a CertifiedPath variable) the form this CPU runs, or
// skips the running test where it runs none (GTEST_SKIP returns from the
// test body, hence a macro).
#define TAKE_CERTIFIED_FORM_OR_SKIP(certified)                                                     \
  if (!test_paths::take_certified_form(certified))                                                 \
  GTEST_SKIP() << "this CPU or system runs neither the " << (certified).name                       \
               << " path nor an emulated form of it (CPUID and XCR0)"
