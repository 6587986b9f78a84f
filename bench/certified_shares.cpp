// What the certified paths do with the steps of a walk, from the counting
// build of the core: for each certified path this CPU runs and each q, the
// share of steps whose m came from the approximation, the groups that failed
// the test, the steps of those taken exactly (and how many a failing group
// takes on average), the blocks taken again for a tie or for the sum's binade, the
// blocks taken exactly while a sum was small, the exact start's steps and the
// hand-overs near 0.
//
//   certified_shares [Q...]   (default: -9.5 -5 -2 -20)

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/certified/certified_budget.h"
#include "core/dispatch/cpu_features.h"
#include "core/scalar/walk_counts.h"
#include "oracles/walk_with.h"

int main(int argc, char **argv) {
  using utrapeze::walk_count;
  using utrapeze::WalkCount;
  std::vector<double> arguments{-9.5, -5.0, -2.0, -20.0};
  if (argc > 1) {
    arguments.clear();
    for (int i = 1; i < argc; ++i) {
      arguments.push_back(std::strtod(argv[i], nullptr));
    }
  }
  constexpr double kGroup = utrapeze::certified::kGroupSteps;
  constexpr double kBlock = utrapeze::certified::kBlockSteps;
  std::printf("%-17s %9s %9s %10s %11s %10s %9s %10s %10s %6s %6s %5s\n", "path", "q", "steps",
              "certified", "failing grp", "exact stp", "exact/grp", "tie blk", "cross blk", "early",
              "start", "hand");
  std::printf("%-17s %9s %9s %10s %11s %10s %9s %10s %10s %6s %6s %5s\n", "", "", "", "% steps",
              "% groups", "% steps", "steps", "% blocks", "% blocks", "blocks", "steps", "overs");
  for (const utrapeze::WalkPath path :
       {utrapeze::WalkPath::kAvx512Certified, utrapeze::WalkPath::kAvx2Certified}) {
    if (!utrapeze::cpu_runs(path)) {
      std::printf("%-17s (not run by this CPU or system)\n", utrapeze::walk_path_name(path));
      continue;
    }
    for (const double q : arguments) {
      utrapeze::reset_walk_counts();
      utrapeze::fnorm_with(path, q);
      const double steps = static_cast<double>(walk_count(WalkCount::kStepsWalked));
      const auto share = [&](WalkCount count, double unit) {
        return steps > 0.0 ? 100.0 * static_cast<double>(walk_count(count)) * unit / steps : 0.0;
      };
      const double failing = static_cast<double>(walk_count(WalkCount::kCertifiedExactGroups));
      const double exact = static_cast<double>(walk_count(WalkCount::kCertifiedExactSteps));
      std::printf("%-17s %9g %9.0f %10.2f %11.2f %10.3f %9.2f %10.2f %10.2f %6lld %6lld %5lld\n",
                  utrapeze::walk_path_name(path), q, steps, share(WalkCount::kCertifiedSteps, 1.0),
                  share(WalkCount::kCertifiedExactGroups, kGroup),
                  share(WalkCount::kCertifiedExactSteps, 1.0),
                  failing > 0.0 ? exact / failing : 0.0,
                  share(WalkCount::kCertifiedTieBlocks, kBlock),
                  share(WalkCount::kCertifiedCrossingBlocks, kBlock),
                  static_cast<long long>(walk_count(WalkCount::kCertifiedEarlyBlocks)),
                  static_cast<long long>(walk_count(WalkCount::kCertifiedStartSteps)),
                  static_cast<long long>(walk_count(WalkCount::kCertifiedHandOvers)));
    }
  }
  return 0;
}
