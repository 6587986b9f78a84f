#pragma once
// The CPU features of the path list as the compiler's run-time CPU check
// finds them: its own reading of CPUID and XCR0, an oracle for the core's.

#include "core/dispatch/cpu_features.h"

namespace core_tests {

inline unsigned compiler_cpu_features() {
  __builtin_cpu_init();
  return (__builtin_cpu_supports("sse2") ? utrapeze::kCpuSse2 : 0u) |
         (__builtin_cpu_supports("avx2") ? utrapeze::kCpuAvx2 : 0u) |
         (__builtin_cpu_supports("fma") ? utrapeze::kCpuFma : 0u) |
         (__builtin_cpu_supports("avx512f") ? utrapeze::kCpuAvx512f : 0u) |
         (__builtin_cpu_supports("avx512dq") ? utrapeze::kCpuAvx512dq : 0u);
}

} // namespace core_tests
