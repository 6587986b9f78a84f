// The walk paths chosen for kinds of CPU and system, from the feature bits
// as the processor manuals document them (spelled out here, apart from the
// compiler's cpuid.h that the detection uses), and for this machine.

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

#include "core/dispatch/cpu_features.h"
#include "tests/core/compiler_cpu_features.h"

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

// A kind of CPU and system, and the CPU features it must be found to have.
struct CpuKind {
  const char *what;
  CpuIdValues values; // leaf 1 ECX, leaf 1 EDX, leaf 7 EBX, XCR0
  unsigned features;  // CpuFeature bits
};

// The names of the paths that the features serve, in the list's order.
std::string paths_served(unsigned features) {
  std::string names;
  for (int p = 0; p < utrapeze::kWalkPathCount; ++p) {
    if ((utrapeze::kWalkPathNeeds[p] & ~features) == 0) {
      names += (names.empty() ? "" : " ") + std::string(utrapeze::kWalkPathNames[p]);
    }
  }
  return names;
}

constexpr std::uint32_t kAvxOn = kOsxsave | kAvx;
constexpr std::uint32_t kAvxFma = kAvxOn | kFma;
constexpr std::uint32_t kAvx512F = kAvx2 | kAvx512f;
constexpr std::uint32_t kAvx512All = kAvx512F | kAvx512dq;

using namespace utrapeze;
constexpr unsigned kToFma = kCpuSse2 | kCpuAvx2 | kCpuFma;
const CpuKind kCpuKinds[] = {
    {"SSE2 only", {0, kSse2, 0, 0}, kCpuSse2},
    {"AVX without AVX2", {kAvxOn, kSse2, 0, kXcr0Avx}, kCpuSse2},
    {"AVX2 with FMA", {kAvxFma, kSse2, kAvx2, kXcr0Avx}, kToFma},
    {"AVX2 without FMA", {kAvxOn, kSse2, kAvx2, kXcr0Avx}, kCpuSse2 | kCpuAvx2},
    {"AVX-512F, no AVX512DQ", {kAvxFma, kSse2, kAvx512F, kXcr0Avx512}, kToFma | kCpuAvx512f},
    {"AVX-512F and AVX512DQ",
     {kAvxFma, kSse2, kAvx512All, kXcr0Avx512},
     kToFma | kCpuAvx512f | kCpuAvx512dq},
    {"AVX-512, no ZMM state saved", {kAvxFma, kSse2, kAvx512All, kXcr0Avx}, kToFma},
    {"AVX-512, no ZMM16-31 state", {kAvxFma, kSse2, kAvx512All, kXcr0NoZmm16}, kToFma},
    {"AVX off: XCR0 bit 2 clear", {kAvxFma, kSse2, kAvx512All, kXcr0Sse}, kCpuSse2},
    {"AVX off: OSXSAVE clear", {kAvx | kFma, kSse2, kAvx512All, kXcr0Avx512}, kCpuSse2},
};

// Each kind gets its features, and with them the paths of the list whose
// needs they meet (the plain walk always; the test paths with AVX2 and FMA).
TEST(CpuDetection, EachKindOfCpuGetsItsPaths) {
  for (const CpuKind &kind : kCpuKinds) {
    EXPECT_EQ(cpu_features_of(kind.values), kind.features) << kind.what;
    EXPECT_EQ(names_of(walk_paths_for(kind.values)), paths_served(kind.features)) << kind.what;
  }
  // The list's first rows, as the kinds above see them.
  EXPECT_EQ(paths_served(kCpuSse2).rfind("plain sse2", 0), 0u);
  EXPECT_EQ(paths_served(kToFma).rfind("plain sse2 avx2 avx2_certified", 0), 0u);
  EXPECT_EQ(paths_served(kToFma | kCpuAvx512f | kCpuAvx512dq)
                .rfind("plain sse2 avx2 avx2_certified avx512 avx512_certified", 0),
            0u);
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
  const unsigned compiler_features = core_tests::compiler_cpu_features();
  EXPECT_EQ(cpu_features_of(values), compiler_features)
      << std::hex << "leaf 1 ECX " << values.leaf1_ecx << ", EDX " << values.leaf1_edx
      << ", leaf 7 EBX " << values.leaf7_ebx << ", XCR0 " << values.xcr0;
}

} // namespace
