#pragma once
// Every walk path, one row a path, in the order of preference: the walk
// takes the last row that the CPU and system run. A row is
//   X(enumerator, name, CPU features the path needs), then a backslash
// where the name is the one the tests and benchmarks print, and every lane
// path (every row but the plain walk's) defines walk_steps_<name> with one
// sum and with two and lane_densities_<name> in files of its own. The build
// reads these rows with a strict pattern (one row a line, nothing else on
// it) and stops on a row it cannot read.

// clang-format off
#define UTRAPEZE_PLAIN_WALK_PATH(X) \
  X(kPlainScalar, plain, kCpuBaseline) \
  // (the end of the plain walk's row)

#define UTRAPEZE_LANE_WALK_PATHS(X) \
  X(kSse2, sse2, kCpuSse2) \
  X(kAvx2, avx2, kCpuAvx2) \
  X(kAvx2Certified, avx2_certified, kCpuAvx2 | kCpuFma) \
  X(kAvx512, avx512, kCpuAvx2 | kCpuAvx512f) \
  X(kAvx512Certified, avx512_certified, kCpuAvx2 | kCpuAvx512f | kCpuAvx512dq) \
  // (the end of the lane paths' rows)

// clang-format on

#define UTRAPEZE_WALK_PATHS(X) UTRAPEZE_PLAIN_WALK_PATH(X) UTRAPEZE_LANE_WALK_PATHS(X)
