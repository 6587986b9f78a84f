#pragma once
// The test paths' steps (walk_path_list.h), which the core's shipped images
// do not hold: the tests' programs link them (the core_test_paths library,
// made by the build from the test rows), and each registers itself here
// before main. Where a program holds none, its test paths count as paths
// this CPU does not run (cpu_features.h), so nothing reaches them.

#include <cstdint>

#include "core/dispatch/walk_paths.h"
#include "core/scalar/lane_steps.h"

namespace utrapeze {

struct TestPathSteps {
  LaneSteps steps;
  void (*densities)(const double *x, double *f, std::int64_t count);
};

// Registers a test path's steps; true (for a static initialiser).
bool register_test_path(WalkPath path, TestPathSteps steps);

// The registered steps of a test path; densities is null where the program
// holds none.
TestPathSteps test_path_steps(WalkPath path);

// The test paths whose steps this program holds, as bits of their WalkPath.
unsigned registered_test_paths();

} // namespace utrapeze
