#include <atomic>
#include <cpuid.h>

#include "core/walk.h"

namespace utrapeze {
namespace {

bool detect_avx2() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
    return false;
  }
  if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) {
    return false;
  }
  // The system must save the upper halves of the vector registers (XCR0 bits 1, 2).
  unsigned xcr0_low = 0, xcr0_high = 0;
  asm volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 6u) != 6u) {
    return false;
  }
  if (__get_cpuid_max(0, nullptr) < 7) {
    return false;
  }
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  return (ebx & bit_AVX2) != 0;
}

// 0: not yet known, 1: no, 2: yes. Threads that race here compute the same
// answer, so no lock is needed.
std::atomic<int> avx2_state{0};

} // namespace

bool cpu_supports_avx2() {
  int state = avx2_state.load(std::memory_order_relaxed);
  if (state == 0) {
    state = detect_avx2() ? 2 : 1;
    avx2_state.store(state, std::memory_order_relaxed);
  }
  return state == 2;
}

} // namespace utrapeze
