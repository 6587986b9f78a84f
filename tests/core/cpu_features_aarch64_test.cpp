// The walk paths chosen on AArch64 from Linux's AT_HWCAP bits, as the
// kernel's documentation numbers them (spelled out here, apart from the
// asm/hwcap.h that the detection uses), and for this CPU. The x86-64
// detection has its own cases (cpu_features_test.cpp); only the AArch64
// build has this file.

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

#include "core/dispatch/cpu_features.h"

namespace {

// AT_HWCAP: FP (bit 0), ASIMD (bit 1), and two others a CPU with NEON has.
constexpr std::uint64_t kFp = 1u << 0;
constexpr std::uint64_t kAsimd = 1u << 1;
constexpr std::uint64_t kFphp = 1u << 9;
constexpr std::uint64_t kSve = 1u << 22;

std::string names_of(const utrapeze::WalkPathList &paths) {
  std::string names;
  for (const utrapeze::WalkPath path : paths) {
    names += (names.empty() ? "" : " ") + std::string(utrapeze::walk_path_name(path));
  }
  return names;
}

TEST(CpuFeaturesAarch64, PathsFollowTheAdvancedSimdBit) {
  const struct {
    const char *what;
    std::uint64_t hwcap;
    const char *paths;
  } kinds[] = {
      {"nothing reported", 0, "plain"},
      {"FP without Advanced SIMD", kFp, "plain"},
      {"FP and Advanced SIMD", kFp | kAsimd, "plain neon neon_certified"},
      {"with half precision and SVE", kFp | kAsimd | kFphp | kSve, "plain neon neon_certified"},
      {"every bit but Advanced SIMD", ~kAsimd, "plain"}};
  for (const auto &kind : kinds) {
    EXPECT_EQ(names_of(utrapeze::walk_paths_for({kind.hwcap})), kind.paths) << kind.what;
  }
}

// Every AArch64 CPU that Linux runs has Advanced SIMD (qemu-aarch64's
// models too): this one takes the certified NEON steps.
TEST(CpuFeaturesAarch64, ThisCpuRunsTheNeonPaths) {
  EXPECT_EQ(names_of(utrapeze::cpu_walk_paths()), "plain neon neon_certified");
  EXPECT_EQ(utrapeze::cpu_walk_paths().fastest(), utrapeze::WalkPath::kNeonCertified);
}

} // namespace
