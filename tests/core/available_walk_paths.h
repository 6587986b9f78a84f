#pragma once
// The walk paths that this CPU can run, for the tests that compare every one
// of them with the plain walk.

#include <vector>

#include "core/walk.h"

namespace test_paths {

inline std::vector<utrapeze::WalkPath> available_walk_paths() {
  std::vector<utrapeze::WalkPath> paths{utrapeze::WalkPath::kPlainScalar,
                                        utrapeze::WalkPath::kSse2};
  if (utrapeze::cpu_supports_avx2()) {
    paths.push_back(utrapeze::WalkPath::kAvx2);
  }
  return paths;
}

} // namespace test_paths
