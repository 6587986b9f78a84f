#pragma once
// Every walk path the core has (whether or not this CPU runs it), as the
// parameters of the tests that name each path once and skip the ones this
// CPU or system cannot run, with the paths' names as the tests' names.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/dispatch/cpu_features.h"

namespace test_paths {

// The plain walk first unless left out, then the lane paths.
inline std::vector<utrapeze::WalkPath> every_walk_path(bool with_plain) {
  std::vector<utrapeze::WalkPath> paths;
  for (int p = 0; p < utrapeze::kWalkPathCount; ++p) {
    const auto path = static_cast<utrapeze::WalkPath>(p);
    if (with_plain || path != utrapeze::WalkPath::kPlainScalar) {
      paths.push_back(path);
    }
  }
  return paths;
}

inline std::string path_name(const testing::TestParamInfo<utrapeze::WalkPath> &info) {
  return utrapeze::walk_path_name(info.param);
}

} // namespace test_paths

// Skips the running test, with the reason, where this CPU or system does not
// run `path` (GTEST_SKIP returns from the test body, hence a macro).
#define SKIP_UNLESS_THIS_CPU_RUNS(path)                                                            \
  if (!utrapeze::cpu_runs(path))                                                                   \
  GTEST_SKIP() << "this CPU or system does not run the " << utrapeze::walk_path_name(path)         \
               << " path (CPUID and XCR0)"
