#pragma once
// Every walk path the core has (whether or not this CPU runs it), as the
// parameters of the tests that name each path once, with the paths' names as
// the tests' names. A test runs its path where this CPU and system run it;
// where they lack its instructions but run its emulated form (the test path
// <name>_emulated, core/dispatch/walk_path_list.h), it runs that form and
// says so; elsewhere it is skipped, with the reason.

#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <vector>

#include "core/dispatch/cpu_features.h"

namespace test_paths {

// The plain walk first unless left out, then the lane paths (the test
// paths among them).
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

// The emulated form of a path: the test path named <name>_emulated; the
// path itself where it has none.
inline utrapeze::WalkPath emulated_form(utrapeze::WalkPath path) {
  const std::string name = std::string(utrapeze::walk_path_name(path)) + "_emulated";
  for (int p = 0; p < utrapeze::kWalkPathCount; ++p) {
    if (name == utrapeze::kWalkPathNames[p]) {
      return static_cast<utrapeze::WalkPath>(p);
    }
  }
  return path;
}

// Makes `path` the form this CPU runs: the path itself, or its emulated
// form, reported on the test's output and as its property "form"; false
// where this CPU runs neither.
inline bool take_form_this_cpu_runs(utrapeze::WalkPath &path) {
  if (utrapeze::cpu_runs(path)) {
    return true;
  }
  const utrapeze::WalkPath emulated = emulated_form(path);
  if (emulated == path || !utrapeze::cpu_runs(emulated)) {
    return false;
  }
  std::cout << "this CPU or system does not run the " << utrapeze::walk_path_name(path)
            << " path (CPUID and XCR0): its emulated form " << utrapeze::walk_path_name(emulated)
            << " ran\n";
  testing::Test::RecordProperty("form", utrapeze::walk_path_name(emulated));
  path = emulated;
  return true;
}

} // namespace test_paths

// Makes `path` (a WalkPath variable) the form this CPU runs, or skips the
// running test, with the reason, where it runs none (GTEST_SKIP returns
// from the test body, hence a macro).
#define TAKE_FORM_OR_SKIP(path)                                                                    \
  if (!test_paths::take_form_this_cpu_runs(path))                                                  \
  GTEST_SKIP() << "this CPU or system does not run the " << utrapeze::walk_path_name(path)         \
               << " path (CPUID and XCR0)"

// Skips the running test, with the reason, where this CPU or system does not
// run `path` itself (for what only the real instructions show).
#define SKIP_UNLESS_THIS_CPU_RUNS(path)                                                            \
  if (!utrapeze::cpu_runs(path))                                                                   \
  GTEST_SKIP() << "this CPU or system does not run the " << utrapeze::walk_path_name(path)         \
               << " path (CPUID and XCR0)"
