#pragma once
// clang-format off
// Every walk path, one row a path, in the order of preference: the walk
// takes the last shipped row that the CPU and system run. Each row ends in a
// backslash and is, for the plain walk and the exact lane paths,
//   X(enumerator, name, CPU features, operations)
// and for a certified path, whose steps fall back to the exact lane path
// named last,
//   C(enumerator, name, CPU features, operations, exact path)
// The name is the one the tests and benchmarks print; the operations are
// the lane code's operations type (core/lanes/lane_ops.h), defined in
// core/lanes/ops_<its name in lower case, words joined by _, without Ops>.h
// (Avx512DqOps: ops_avx512_dq.h; the plain walk's is -). From each lane row
// the build makes the path's translation unit: its steps with one sum and
// with two (walk_path_steps.h), its lane densities (lane_densities.h) and,
// for a certified path, its tuned steps (certified_path_steps.h). The build
// reads these rows with a strict pattern (one row a line, nothing else on
// it) and stops on a row it cannot read. The lane rows of AArch64 come
// first, under #if defined(__aarch64__), those of x86-64 in its #else
// branch: each build takes its own instruction set's rows (the build's
// reader, cmake/WalkPaths.cmake, follows the same branches).
//
// The test paths come last: the lane code of shipped paths with emulated
// operations, which the tests run on CPUs that lack the real ones. The
// walk never chooses them, and only the tests' and benchmarks' programs
// link their translation units (the core_test_paths library).

#define UTRAPEZE_PLAIN_WALK_PATH(X) \
  X(kPlainScalar, plain, kCpuBaseline, -) \
  // (the end of the plain walk's row)

#if defined(__aarch64__)
#define UTRAPEZE_LANE_WALK_PATHS(X, C) \
  X(kNeon, neon, kCpuAsimd, NeonOps) \
  C(kNeonCertified, neon_certified, kCpuAsimd, NeonFmaOps, kNeon) \
  // (the end of the AArch64 lane paths' rows)

#define UTRAPEZE_TEST_WALK_PATHS(X, C) \
  // (the end of the AArch64 test paths' rows: none)
#else
#define UTRAPEZE_LANE_WALK_PATHS(X, C) \
  X(kSse2, sse2, kCpuSse2, Sse2Ops) \
  X(kAvx2, avx2, kCpuAvx2, Avx2Ops) \
  C(kAvx2Certified, avx2_certified, kCpuAvx2 | kCpuFma, Avx2FmaOps, kAvx2) \
  X(kAvx512, avx512, kCpuAvx2 | kCpuAvx512f, Avx512Ops) \
  C(kAvx512Certified, avx512_certified, kCpuAvx2 | kCpuAvx512f | kCpuAvx512dq, Avx512DqOps, kAvx512) \
  // (the end of the lane paths' rows)

#define UTRAPEZE_TEST_WALK_PATHS(X, C) \
  X(kAvx512Emulated, avx512_emulated, kCpuAvx2 | kCpuFma, Avx512EmulatedOps) \
  C(kAvx512CertifiedEmulated, avx512_certified_emulated, kCpuAvx2 | kCpuFma, Avx512EmulatedOps, kAvx512Emulated) \
  // (the end of the test paths' rows)
#endif

// clang-format on

// Every row, the plain walk's first, with one macro for both kinds (it takes
// the fifth argument, if at all, as variadic).
#define UTRAPEZE_WALK_PATHS(X)                                                                     \
  UTRAPEZE_PLAIN_WALK_PATH(X) UTRAPEZE_LANE_WALK_PATHS(X, X) UTRAPEZE_TEST_WALK_PATHS(X, X)
// Every lane row, shipped and test paths.
#define UTRAPEZE_EVERY_LANE_WALK_PATH(X, C)                                                        \
  UTRAPEZE_LANE_WALK_PATHS(X, C) UTRAPEZE_TEST_WALK_PATHS(X, C)
