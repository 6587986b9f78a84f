// The walk paths chosen for kinds of CPU and system, from the feature bits
// as the processor manuals document them (spelled out here, apart from the
// compiler's cpuid.h that the detection uses), and for this machine.

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

#include "core/dispatch/cpu_features.h"

namespace {

using utrapeze::CpuIdValues;

// CPUID leaf 1, ECX and EDX.
constexpr std::uint32_t kFma = 1u << 12;
constexpr std::uint32_t kOsxsave = 1u << 27;
constexpr std::uint32_t kAvx = 1u << 28;
constexpr std::uint32_t kSse2 = 1u << 26; // EDX
// CPUID leaf 7 (subleaf 0), EBX.
constexpr std::uint32_t kAvx2 = 1u << 5;
constexpr std::uint32_t kAvx512f = 1u << 16;
constexpr std::uint32_t kAvx512dq = 1u << 17;
// XCR0: x87, SSE and AVX state; opmask, ZMM0-15 upper halves, ZMM16-31.
constexpr std::uint64_t kXcr0Sse = 0x3;
constexpr std::uint64_t kXcr0Avx = 0x7;
constexpr std::uint64_t kXcr0Avx512 = 0xE7;
constexpr std::uint64_t kXcr0NoZmm16 = 0x67; // without the ZMM16-31 state

std::string names_of(const utrapeze::WalkPathList &paths) {
  std::string names;
  for (const utrapeze::WalkPath path : paths) {
    names += (names.empty() ? "" : " ") + std::string(utrapeze::walk_path_name(path));
  }
  return names;
}

struct CpuKind {
  const char *what;
  CpuIdValues values; // leaf 1 ECX, leaf 1 EDX, leaf 7 EBX, XCR0
  const char *paths;  // the paths it must get, in order (the test paths last)
};

constexpr std::uint32_t kAvxOn = kOsxsave | kAvx;
constexpr std::uint32_t kAvxFma = kAvxOn | kFma;
constexpr std::uint32_t kAvx512F = kAvx2 | kAvx512f;
constexpr std::uint32_t kAvx512All = kAvx512F | kAvx512dq;

const CpuKind kCpuKinds[] = {
    {"SSE2 only", {0, kSse2, 0, 0}, "plain sse2"},
    {"AVX without AVX2", {kAvxOn, kSse2, 0, kXcr0Avx}, "plain sse2"},
    {"AVX2 with FMA",
     {kAvxFma, kSse2, kAvx2, kXcr0Avx},
     "plain sse2 avx2 avx2_certified avx512_emulated avx512_certified_emulated"},
    {"AVX2 without FMA", {kAvxOn, kSse2, kAvx2, kXcr0Avx}, "plain sse2 avx2"},
    {"AVX-512F, no AVX512DQ",
     {kAvxFma, kSse2, kAvx512F, kXcr0Avx512},
     "plain sse2 avx2 avx2_certified avx512 avx512_emulated avx512_certified_emulated"},
    {"AVX-512F and AVX512DQ",
     {kAvxFma, kSse2, kAvx512All, kXcr0Avx512},
     "plain sse2 avx2 avx2_certified avx512 avx512_certified avx512_emulated "
     "avx512_certified_emulated"},
    {"AVX-512, no ZMM state saved",
     {kAvxFma, kSse2, kAvx512All, kXcr0Avx},
     "plain sse2 avx2 avx2_certified avx512_emulated avx512_certified_emulated"},
    {"AVX-512, no ZMM16-31 state",
     {kAvxFma, kSse2, kAvx512All, kXcr0NoZmm16},
     "plain sse2 avx2 avx2_certified avx512_emulated avx512_certified_emulated"},
    {"AVX off: XCR0 bit 2 clear", {kAvxFma, kSse2, kAvx512All, kXcr0Sse}, "plain sse2"},
    {"AVX off: OSXSAVE clear", {kAvx | kFma, kSse2, kAvx512All, kXcr0Avx512}, "plain sse2"},
};

TEST(CpuDetection, EachKindOfCpuGetsItsPaths) {
  for (const CpuKind &kind : kCpuKinds) {
    EXPECT_EQ(names_of(utrapeze::walk_paths_for(kind.values)), kind.paths) << kind.what;
  }
}

// FMA and AVX512DQ, which only the paths that need them look at, each
// detected where the system saves their registers and only there.
TEST(CpuDetection, FmaAndAvx512dqNeedTheirRegistersSaved) {
  struct Row {
    const char *what;
    CpuIdValues values;
    unsigned features;
  };
  using namespace utrapeze;
  constexpr unsigned kToAvx2 = kCpuSse2 | kCpuAvx2;
  const Row rows[] = {
      {"AVX2 with FMA", {kAvxFma, kSse2, kAvx2, kXcr0Avx}, kToAvx2 | kCpuFma},
      {"AVX2 without FMA", {kAvxOn, kSse2, kAvx2, kXcr0Avx}, kToAvx2},
      {"FMA, YMM state not saved", {kAvxFma, kSse2, kAvx2, kXcr0Sse}, kCpuSse2},
      {"AVX-512F and DQ",
       {kAvxOn, kSse2, kAvx512All, kXcr0Avx512},
       kToAvx2 | kCpuAvx512f | kCpuAvx512dq},
      {"AVX-512F without DQ", {kAvxOn, kSse2, kAvx512F, kXcr0Avx512}, kToAvx2 | kCpuAvx512f},
      {"AVX512DQ, ZMM state not saved", {kAvxOn, kSse2, kAvx512All, kXcr0Avx}, kToAvx2},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(cpu_features_of(row.values), row.features) << row.what;
  }
}

// This machine's own values, read live, give the paths the core detected,
// and the features that the compiler's run-time CPU check (its own reading
// of CPUID and XCR0) finds.
TEST(CpuDetection, ThisMachineGetsTheDetectedPaths) {
  const CpuIdValues values = utrapeze::this_cpu_id_values();
  EXPECT_EQ(names_of(utrapeze::walk_paths_for(values)), names_of(utrapeze::cpu_walk_paths()));
  using namespace utrapeze;
  __builtin_cpu_init();
  const unsigned compiler_features = (__builtin_cpu_supports("sse2") ? kCpuSse2 : 0u) |
                                     (__builtin_cpu_supports("avx2") ? kCpuAvx2 : 0u) |
                                     (__builtin_cpu_supports("fma") ? kCpuFma : 0u) |
                                     (__builtin_cpu_supports("avx512f") ? kCpuAvx512f : 0u) |
                                     (__builtin_cpu_supports("avx512dq") ? kCpuAvx512dq : 0u);
  EXPECT_EQ(cpu_features_of(values), compiler_features)
      << std::hex << "leaf 1 ECX " << values.leaf1_ecx << ", EDX " << values.leaf1_edx
      << ", leaf 7 EBX " << values.leaf7_ebx << ", XCR0 " << values.xcr0;
}

} // namespace
