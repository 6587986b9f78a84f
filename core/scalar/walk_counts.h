#pragma once
// Counters of what the walks do, for the tests and benchmarks that check
// what a call costs by counting rather than timing. Only the counting build
// of the core (the target core_counting, compiled with UTRAPEZE_COUNTING)
// keeps them; everywhere else add_walk_count is empty, so the shipped walks
// write nothing outside their own frames and take no more time.

#include <cstdint>

namespace utrapeze {

// What is counted. Append new entries before kCount only.
enum class WalkCount {
  kStepsWalked, // steps whose trapezoid a walk added, on every path
  // The certified paths (certified_lanes.h):
  kCertifiedSteps,          // steps of added groups whose m came from the approximation
  kCertifiedExactGroups,    // groups of added blocks that failed the test (some steps exact)
  kCertifiedTieBlocks,      // blocks ended at a tie, their rest exact
  kCertifiedCrossingBlocks, // blocks ended where the sum would leave its binade, the rest exact
  kCertifiedEarlyBlocks,    // blocks taken exactly: a sum still small, or two sums in two binades
  kCertifiedStartSteps,     // steps of the exact start
  kCertifiedHandOvers,      // walks handed to the exact walk for their end
  kCertifiedExactSteps,     // steps of added groups that failed the test, taken exactly
  kCount
};

#ifdef UTRAPEZE_COUNTING

// Plain process-wide counters: read and reset them only while no other
// thread walks.
inline std::int64_t walk_counters[static_cast<int>(WalkCount::kCount)] = {};

[[gnu::always_inline]] inline void add_walk_count(WalkCount count, std::int64_t amount) {
  walk_counters[static_cast<int>(count)] += amount;
}

inline std::int64_t walk_count(WalkCount count) {
  return walk_counters[static_cast<int>(count)];
}

inline void reset_walk_counts() {
  for (std::int64_t &counter : walk_counters) {
    counter = 0;
  }
}

#else

[[gnu::always_inline]] inline void add_walk_count(WalkCount, std::int64_t) {}

#endif

} // namespace utrapeze
