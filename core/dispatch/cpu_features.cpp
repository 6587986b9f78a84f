#include "core/dispatch/cpu_features.h"

#if defined(__aarch64__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#else
#include <cpuid.h>
#endif

#include "core/dispatch/test_paths.h"

namespace utrapeze {
namespace {

constexpr unsigned bit_of(WalkPath path) {
  return 1u << static_cast<int>(path);
}

#if !defined(__aarch64__)
// XCR0: the system saves the SSE and AVX state (bits 1, 2), and for AVX-512
// also the opmask registers and both halves of the ZMM registers (bits 5-7).
constexpr std::uint64_t kXcr0Avx = 0x06;
constexpr std::uint64_t kXcr0Avx512 = 0xE6;
#endif

// The paths whose needs the features meet, as bits of their WalkPath.
unsigned path_set_for(const CpuIdValues &values) {
  const unsigned features = cpu_features_of(values);
  unsigned paths = 0;
  for (int p = 0; p < kWalkPathCount; ++p) {
    if ((kWalkPathNeeds[p] & ~features) == 0) {
      paths |= 1u << p;
    }
  }
  return paths;
}

unsigned detected_path_set() {
  return path_set_for(this_cpu_id_values());
}

// The paths found by detect_cpu_walk_paths; 0 until it has run (the plain
// walk's bit is set in every answer).
unsigned cpu_path_set = 0;

// The paths this CPU and system run that this program holds: the shipped
// ones, and the test paths it registered (test_paths.h).
unsigned path_set() {
  const unsigned kept = cpu_path_set;
  const unsigned held = ((1u << kShippedWalkPathCount) - 1) | registered_test_paths();
  return (kept != 0 ? kept : detected_path_set()) & held;
}

WalkPathList paths_of(unsigned set) {
  WalkPathList list{{}, 0};
  for (int p = 0; p < kWalkPathCount; ++p) {
    if ((set & (1u << p)) != 0) {
      list.paths[list.count++] = static_cast<WalkPath>(p);
    }
  }
  return list;
}

} // namespace

#if defined(__aarch64__)

CpuIdValues this_cpu_id_values() {
  return {getauxval(AT_HWCAP)};
}

unsigned cpu_features_of(const CpuIdValues &values) {
  unsigned features = kCpuBaseline;
  if ((values.hwcap & HWCAP_ASIMD) != 0) {
    features |= kCpuAsimd;
  }
  return features;
}

#else

CpuIdValues this_cpu_id_values() {
  CpuIdValues values{0, 0, 0, 0};
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
    return values;
  }
  values.leaf1_ecx = ecx;
  values.leaf1_edx = edx;
  if ((ecx & bit_OSXSAVE) != 0) {
    unsigned xcr0_low = 0, xcr0_high = 0;
    asm volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    values.xcr0 = (static_cast<std::uint64_t>(xcr0_high) << 32) | xcr0_low;
  }
  if (__get_cpuid_max(0, nullptr) >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    values.leaf7_ebx = ebx;
  }
  return values;
}

unsigned cpu_features_of(const CpuIdValues &values) {
  unsigned features = kCpuBaseline;
  if ((values.leaf1_edx & bit_SSE2) != 0) {
    features |= kCpuSse2;
  }
  // XCR0 means something only where OSXSAVE is set; AVX2 and FMA need AVX
  // with the YMM state saved, AVX-512 the ZMM state too.
  const bool ymm_saved = (values.leaf1_ecx & bit_OSXSAVE) != 0 &&
                         (values.leaf1_ecx & bit_AVX) != 0 && (values.xcr0 & kXcr0Avx) == kXcr0Avx;
  if (!ymm_saved) {
    return features;
  }
  if ((values.leaf7_ebx & bit_AVX2) != 0) {
    features |= kCpuAvx2;
  }
  if ((values.leaf1_ecx & bit_FMA) != 0) {
    features |= kCpuFma;
  }
  if ((values.xcr0 & kXcr0Avx512) != kXcr0Avx512) {
    return features;
  }
  if ((values.leaf7_ebx & bit_AVX512F) != 0) {
    features |= kCpuAvx512f;
  }
  if ((values.leaf7_ebx & bit_AVX512DQ) != 0) {
    features |= kCpuAvx512dq;
  }
  return features;
}

#endif

WalkPathList walk_paths_for(const CpuIdValues &values) {
  return paths_of(path_set_for(values));
}

void detect_cpu_walk_paths() {
  cpu_path_set = detected_path_set();
}

bool cpu_runs(WalkPath path) {
  return (path_set() & bit_of(path)) != 0;
}

WalkPathList cpu_walk_paths() {
  return paths_of(path_set());
}

WalkPathList cpu_lane_paths() {
  return paths_of(path_set() & ~bit_of(WalkPath::kPlainScalar));
}

WalkPathList cpu_shipped_lane_paths() {
  return paths_of(path_set() & ~bit_of(WalkPath::kPlainScalar) &
                  ((1u << kShippedWalkPathCount) - 1));
}

} // namespace utrapeze
