// Under Wine, the core as the Windows build compiles it: its exponential and
// the reference walk's own transcription against the table of fdlibm's
// results; every walk path that this CPU runs (the core's list; the x64
// calling convention, its stack alignment, the CPU detection) gives the same
// bits as the plain scalar walk, under the probe programs' MXCSR, also where
// the walk from 0 resumes from the checkpoints of the Windows build's table
// or a walk deep in the left tail starts late, and FNORM takes the fastest
// path; and for the arguments whose walk is short, FNORM gives the bits of
// the reference walk, which has an exponential of its own; and the paths the
// core detects (the detection Normlib.dll runs at process attach, from the
// same core library) against the compiler's own reading of CPUID and XCR0,
// as the native suite checks them, so that a misread leaf cannot pass here
// as a CPU without the wider paths, whose checks would only be skipped.
// Exit status: the number of mismatches.
//
//   core_windows_check             the exponential, the plain walk from 0
//                                  and from the checkpoints, and FNORM
//   core_windows_check --path P    the walks on lane path P (by its name)
//                                  against the plain walk; exit status 77
//                                  (skipped) where the CPU or system does
//                                  not run it
//   core_windows_check --list-paths  the names of the lane paths, one a
//                                  line, whatever this CPU runs
//
// ctest runs the first form once and the second once for every lane path,
// so that each path is walked in one test only.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <xmmintrin.h>

#include "core/dispatch/cpu_features.h"
#include "core/dispatch/walk.h"
#include "core/scalar/density.h"
#include "core/scalar/exponential.h"
#include "core/tables/walk_checkpoints.h"
#include "core/utrapeze.h"
#include "floating_point/control_words.h"
#include "oracles/bits.h"
#include "oracles/exp_reference.h"
#include "oracles/reference_walk.h"
#include "oracles/walk_with.h"
#include "tests/core/compiler_cpu_features.h"

namespace {

using utrapeze::WalkPath;

void print_features(const char *what, unsigned features) {
  std::printf("%s:", what);
  const struct {
    unsigned bit;
    const char *name;
  } names[] = {{utrapeze::kCpuSse2, "sse2"},
               {utrapeze::kCpuAvx2, "avx2"},
               {utrapeze::kCpuFma, "fma"},
               {utrapeze::kCpuAvx512f, "avx512f"},
               {utrapeze::kCpuAvx512dq, "avx512dq"}};
  for (const auto &name : names) {
    if ((features & name.bit) != 0) {
      std::printf(" %s", name.name);
    }
  }
  std::printf("\n");
}

// The detected features against those GCC's run-time CPU check finds, and
// the paths kept at start-up against those of the values read now.
int detection_mismatches() {
  using namespace utrapeze;
  const unsigned compiler_features = core_tests::compiler_cpu_features();
  const CpuIdValues values = this_cpu_id_values();
  const unsigned detected = cpu_features_of(values);
  int mismatches = 0;
  if (detected != compiler_features) {
    print_features("features detected", detected);
    print_features("features the compiler's CPU check finds", compiler_features);
    ++mismatches;
  }
  const WalkPathList kept = cpu_walk_paths();
  const WalkPathList now = walk_paths_for(values);
  bool same = kept.count == now.count;
  for (int i = 0; same && i < kept.count; ++i) {
    same = kept.paths[i] == now.paths[i];
  }
  if (!same) {
    std::printf("the paths kept at start-up are not those of the CPU's values\n");
    ++mismatches;
  }
  print_features("CPU features", detected);
  return mismatches;
}

} // namespace

int main(int argc, char **argv) {
  utrapeze::detect_cpu_walk_paths();
  utrapeze::WalkPathList paths{{WalkPath::kPlainScalar}, 1};
  if (argc == 2 && std::strcmp(argv[1], "--list-paths") == 0) {
    for (int p = 0; p < utrapeze::kWalkPathCount; ++p) {
      if (static_cast<WalkPath>(p) != WalkPath::kPlainScalar) {
        std::printf("%s\n", utrapeze::kWalkPathNames[p]);
      }
    }
    return 0;
  }
  const bool one_path = argc == 3 && std::strcmp(argv[1], "--path") == 0;
  if (one_path) {
    paths.count = 0;
    for (int p = 0; p < utrapeze::kWalkPathCount; ++p) {
      if (std::strcmp(argv[2], utrapeze::kWalkPathNames[p]) == 0) {
        paths.paths[paths.count++] = static_cast<WalkPath>(p);
      }
    }
    if (paths.count == 0) {
      std::printf("no walk path named %s\n", argv[2]);
      return 2;
    }
    if (!utrapeze::cpu_runs(paths.paths[0])) {
      // Its emulated form, where the core has one (the test path
      // <name>_emulated) and this CPU runs it.
      char emulated[64];
      std::snprintf(emulated, sizeof emulated, "%s_emulated", argv[2]);
      for (int p = 0; p < utrapeze::kWalkPathCount; ++p) {
        if (std::strcmp(emulated, utrapeze::kWalkPathNames[p]) == 0 &&
            utrapeze::cpu_runs(static_cast<WalkPath>(p))) {
          std::printf("this CPU or system does not run the %s path (CPUID and XCR0): its "
                      "emulated form %s runs\n",
                      argv[2], emulated);
          paths.paths[0] = static_cast<WalkPath>(p);
        }
      }
    }
    if (!utrapeze::cpu_runs(paths.paths[0])) {
      std::printf("skipped: this CPU or system does not run the %s path (CPUID and XCR0)\n",
                  argv[2]);
      return 77;
    }
  } else if (argc != 1) {
    std::printf("usage: core_windows_check [--path NAME | --list-paths]\n");
    return 2;
  }
  int mismatches = 0;
  if (!one_path) {
    mismatches += detection_mismatches();
    // The table holds overflowing arguments: checked with every exception
    // masked, as a thread starts.
    const auto exp_mismatch = [&](double x, double got, double expected) {
      std::printf("exp(%a) = %a instead of %a\n", x, got, expected);
    };
    mismatches +=
        exp_reference::mismatches([](double x) { return utrapeze::exponential(x); }, exp_mismatch);
    mismatches +=
        exp_reference::mismatches([](double x) { return reference::exp(x); }, exp_mismatch);
  }
  _mm_setcsr(floating_point::kProbeMxcsr);
  // Below -9.5 the lane paths start late (deep_tail.h); -30.522671232692023
  // falls back to the deeper start.
  const double below_start = std::nextafter(-9.5, -10.0);
  const double arguments[] = {1e-6,  2e-5,     0.3,  1.0,         -1.0,  2.5,
                              -5.0,  7.3,      8.0,  40.0,        -38.6, -39.0,
                              -1e6,  1e300,    -9.5, below_start, -20.0, -30.522671232692023,
                              -37.5, -HUGE_VAL};
  const double on_checkpoint = utrapeze::kWalkCheckpoints[488].x;
  const double near_checkpoints[] = {on_checkpoint, std::nextafter(on_checkpoint, 0.0),
                                     std::nextafter(on_checkpoint, 8.0),
                                     std::nextafter(utrapeze::kWalkCheckpoints[1].x, 0.0)};
  const auto check = [&](double q) {
    const double plain = utrapeze::fnorm_with(WalkPath::kPlainScalar, q);
    const auto expect_plain = [&](double result, const char *what, WalkPath path) {
      if (bits_of(result) != bits_of(plain)) {
        std::printf("q = %.17g, %s %s: %.17g instead of %.17g\n", q, what,
                    utrapeze::walk_path_name(path), result, plain);
        ++mismatches;
      }
    };
    for (const WalkPath path : paths) {
      expect_plain(utrapeze::fnorm_with(path, q), "from 0", path);
      expect_plain(utrapeze::fnorm_from_checkpoints_with(path, q), "from the checkpoints", path);
    }
    if (!one_path) {
      expect_plain(FNORM(q), "FNORM on", utrapeze::preferred_walk_path());
    }
  };
  for (double q : arguments) {
    check(q);
  }
  for (double q : near_checkpoints) {
    check(q);
  }
  if (!one_path) {
    for (double q : {1e-6, 2e-5, 0.3, 1.0, -1.0, 2.5, -5.0, 7.3, near_checkpoints[3]}) {
      const double walked = reference::fnorm(q);
      if (bits_of(FNORM(q)) != bits_of(walked)) {
        std::printf("q = %.17g: FNORM %.17g, reference walk %.17g\n", q, FNORM(q), walked);
        ++mismatches;
      }
    }
    // FNORM takes the fastest path this CPU runs.
    const WalkPath fastest = utrapeze::cpu_walk_paths().fastest();
    if (utrapeze::preferred_walk_path() != fastest || fastest == WalkPath::kPlainScalar) {
      std::printf("FNORM does not take the fastest path under MXCSR %04X\n",
                  floating_point::kProbeMxcsr);
      ++mismatches;
    }
  }
  // Which paths were compared, so that a machine without the wider ones is
  // visible.
  std::printf("%d mismatches; paths compared:", mismatches);
  for (const WalkPath path : paths) {
    std::printf(" %s", utrapeze::walk_path_name(path));
  }
  std::printf("\n");
  return mismatches;
}
