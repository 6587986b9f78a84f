#pragma once
// Which walk paths this CPU and system run: a pure function of the CPU's
// identification values, and the answer for the CPU this runs on.

#include <cstdint>

#include "core/dispatch/walk_paths.h"

namespace utrapeze {

#if defined(__aarch64__)
// What Linux reports of the CPU and of its own support in the auxiliary
// vector: AT_HWCAP (getauxval), whose bits name the instruction sets that
// user code may use.
struct CpuIdValues {
  std::uint64_t hwcap;
};
#else
// What CPUID and XGETBV report: leaf 1's ECX and EDX, leaf 7 (subleaf 0)'s
// EBX, 0 where the CPU has no leaf 7, and XCR0, 0 where OSXSAVE is clear
// (XGETBV is then undefined).
struct CpuIdValues {
  std::uint32_t leaf1_ecx;
  std::uint32_t leaf1_edx;
  std::uint32_t leaf7_ebx;
  std::uint64_t xcr0;
};
#endif

// The values of the CPU this runs on.
CpuIdValues this_cpu_id_values();

// The CPU features (CpuFeature bits) that the values show: each instruction
// set the CPU has, and for AVX2, FMA and AVX-512 only where OSXSAVE is set
// and XCR0 says the system saves their registers; on AArch64 Advanced SIMD
// where AT_HWCAP has it (Linux sets a bit only for what it supports).
unsigned cpu_features_of(const CpuIdValues &values);

// The paths whose needs (walk_path_needs) those features meet.
WalkPathList walk_paths_for(const CpuIdValues &values);

// Finds the paths that this CPU and system run and keeps the answer for the
// functions below, so that no walk writes it. Each image calls it once at
// load or start-up, before its first walk (Normlib at process attach,
// Quadprobe in its entry point, the test and benchmark programs in main or
// through their first use). Where it has not run, each query detects afresh.
void detect_cpu_walk_paths();

// The paths this CPU and system run: walk_paths_for(this_cpu_id_values()),
// of the test paths those this program holds (dispatch/test_paths.h).
WalkPathList cpu_walk_paths();
// The same without the plain walk: the lane paths this CPU and system run.
WalkPathList cpu_lane_paths();
// The same without the test paths: the lane paths the walk may take here.
WalkPathList cpu_shipped_lane_paths();
bool cpu_runs(WalkPath path);

} // namespace utrapeze
