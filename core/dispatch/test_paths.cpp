#include "core/dispatch/test_paths.h"

namespace utrapeze {
namespace {

// Written only by the static initialisers of the test paths' translation
// units, before main; read by the tests' walks.
TestPathSteps &slot(WalkPath path) {
  static TestPathSteps steps[kWalkPathCount] = {};
  return steps[static_cast<int>(path)];
}

} // namespace

bool register_test_path(WalkPath path, TestPathSteps steps) {
  slot(path) = steps;
  return true;
}

TestPathSteps test_path_steps(WalkPath path) {
  return slot(path);
}

unsigned registered_test_paths() {
  unsigned paths = 0;
  for (int p = kShippedWalkPathCount; p < kWalkPathCount; ++p) {
    if (slot(static_cast<WalkPath>(p)).densities != nullptr) {
      paths |= 1u << p;
    }
  }
  return paths;
}

} // namespace utrapeze
