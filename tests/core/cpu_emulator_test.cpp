// On an emulated CPU, the paths the core detects are the ones whose features
// (walk_path_needs) the emulated model has, and the walk takes the fastest of
// them: read from the core's list of paths, not named here.

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include <xmmintrin.h>

#include "core/dispatch/cpu_features.h"
#include "core/dispatch/walk.h"
#include "core/dispatch/walk_paths.h"
#include "floating_point/control_words.h"

namespace {

using utrapeze::WalkPath;

// The features the ctest may name, with the core's bit for each.
struct NamedFeature {
  const char *name;
  unsigned bits;
};
constexpr NamedFeature kNamedFeatures[] = {{"sse2", utrapeze::kCpuSse2},
                                           {"avx2", utrapeze::kCpuAvx2},
                                           {"fma", utrapeze::kCpuFma},
                                           {"avx512f", utrapeze::kCpuAvx512f},
                                           {"avx512dq", utrapeze::kCpuAvx512dq}};

TEST(CpuEmulator, DetectsThePathsOfTheModelsFeaturesAndTakesTheFastest) {
  const char *listed = std::getenv("QP_EMULATED_CPU_FEATURES");
  if (listed == nullptr) {
    GTEST_SKIP() << "not on an emulated CPU (its ctest lists the model's features)";
  }
  unsigned features = 0;
  std::istringstream words(listed);
  for (std::string word; words >> word;) {
    bool known = false;
    for (const NamedFeature &feature : kNamedFeatures) {
      if (word == feature.name) {
        features |= feature.bits;
        known = true;
      }
    }
    EXPECT_TRUE(known) << "unknown feature " << word;
  }
  std::vector<std::string> expected;
  std::string fastest; // the last allowed path the walk may choose (not a test path)
  for (int p = 0; p < utrapeze::kWalkPathCount; ++p) {
    const auto path = static_cast<WalkPath>(p);
    const bool allowed = (utrapeze::walk_path_needs(path) & ~features) == 0;
    if (allowed) {
      expected.push_back(utrapeze::walk_path_name(path));
      if (!utrapeze::test_path(path)) {
        fastest = utrapeze::walk_path_name(path);
      }
    }
    EXPECT_EQ(utrapeze::cpu_runs(path), allowed) << utrapeze::walk_path_name(path);
  }
  std::vector<std::string> detected;
  for (WalkPath path : utrapeze::cpu_walk_paths()) {
    detected.push_back(utrapeze::walk_path_name(path));
  }
  EXPECT_EQ(detected, expected) << "features: " << listed;
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(floating_point::kMxcsrPowerOn);
  const WalkPath preferred = utrapeze::preferred_walk_path();
  _mm_setcsr(saved);
  EXPECT_EQ(utrapeze::walk_path_name(preferred), fastest) << "features: " << listed;
}

} // namespace
