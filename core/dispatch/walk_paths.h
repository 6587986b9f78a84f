#pragma once
// The walk paths (walk_path_list.h) as the rest of the core names them: the
// enum, the count, the printed names, the CPU features each path needs, and
// a set of paths.

#include "core/dispatch/walk_path_list.h"

namespace utrapeze {

// CPU features a walk path may need, each with the system's support for its
// registers where it has any.
enum CpuFeature : unsigned {
  kCpuBaseline = 0,       // no feature at all
  kCpuSse2 = 1u << 0,     // SSE2
  kCpuAvx2 = 1u << 1,     // AVX2, with the YMM state saved by the system
  kCpuFma = 1u << 2,      // FMA, with the YMM state saved by the system
  kCpuAvx512f = 1u << 3,  // AVX-512F, with the opmask and ZMM state saved
  kCpuAvx512dq = 1u << 4, // AVX512DQ, with the opmask and ZMM state saved
  kCpuAsimd = 1u << 5,    // AArch64 Advanced SIMD (NEON), as Linux reports it
};

enum class WalkPath {
#define UTRAPEZE_PATH_ENUMERATOR(id, name, needs, ...) id,
  UTRAPEZE_WALK_PATHS(UTRAPEZE_PATH_ENUMERATOR)
#undef UTRAPEZE_PATH_ENUMERATOR
};

#define UTRAPEZE_PATH_ONE(id, name, needs, ...) +1
inline constexpr int kWalkPathCount = 0 UTRAPEZE_WALK_PATHS(UTRAPEZE_PATH_ONE);
// The paths the walk may choose: all but the test paths, which come last.
inline constexpr int kShippedWalkPathCount =
    1 UTRAPEZE_LANE_WALK_PATHS(UTRAPEZE_PATH_ONE, UTRAPEZE_PATH_ONE);
#undef UTRAPEZE_PATH_ONE

// The paths' names, as the tests and benchmarks print them.
inline constexpr const char *kWalkPathNames[kWalkPathCount] = {
#define UTRAPEZE_PATH_NAME(id, name, needs, ...) #name,
    UTRAPEZE_WALK_PATHS(UTRAPEZE_PATH_NAME)
#undef UTRAPEZE_PATH_NAME
};
constexpr const char *walk_path_name(WalkPath path) {
  return kWalkPathNames[static_cast<int>(path)];
}

// The CPU features (CpuFeature bits) that each path needs.
inline constexpr unsigned kWalkPathNeeds[kWalkPathCount] = {
#define UTRAPEZE_PATH_NEEDS(id, name, needs, ...) (needs),
    UTRAPEZE_WALK_PATHS(UTRAPEZE_PATH_NEEDS)
#undef UTRAPEZE_PATH_NEEDS
};
constexpr unsigned walk_path_needs(WalkPath path) {
  return kWalkPathNeeds[static_cast<int>(path)];
}

// Whether the path is a test path (walk_path_list.h): one the walk never
// chooses.
constexpr bool test_path(WalkPath path) {
  return static_cast<int>(path) >= kShippedWalkPathCount;
}

// The exact lane path whose steps a certified path falls back to; for any
// other path, the path itself.
inline constexpr WalkPath kWalkPathExact[kWalkPathCount] = {
#define UTRAPEZE_PATH_ITSELF(id, name, needs, ...) WalkPath::id,
#define UTRAPEZE_PATH_EXACT(id, name, needs, ops, exact) WalkPath::exact,
    UTRAPEZE_PLAIN_WALK_PATH(UTRAPEZE_PATH_ITSELF)
        UTRAPEZE_EVERY_LANE_WALK_PATH(UTRAPEZE_PATH_ITSELF, UTRAPEZE_PATH_EXACT)
#undef UTRAPEZE_PATH_EXACT
#undef UTRAPEZE_PATH_ITSELF
};
constexpr WalkPath exact_partner(WalkPath path) {
  return kWalkPathExact[static_cast<int>(path)];
}
constexpr bool certified_path(WalkPath path) {
  return exact_partner(path) != path;
}

// A set of paths in the order of WalkPath: the plain walk first, the
// fastest shipped path last of the shipped ones, then the test paths.
struct WalkPathList {
  WalkPath paths[kWalkPathCount];
  int count;
  const WalkPath *begin() const { return paths; }
  const WalkPath *end() const { return paths + count; }
  // The last path of the set that the walk may choose (the plain walk is in
  // every set the CPU detection gives).
  WalkPath fastest() const {
    int last = count - 1;
    while (last > 0 && test_path(paths[last])) {
      --last;
    }
    return paths[last];
  }
};

} // namespace utrapeze
