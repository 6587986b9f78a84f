// Whole-program speed of Normlib.dll's fnorm under Wine (or Windows), against
// the plain reference walk compiled into this host with the project's numeric
// flags. fnorm is bound at load time through the import library
// libNormlib.dll.a, the way a host that includes <normlib.h> binds it.
//
// For each q the two results must be bit-identical (exit status 1 if not).
// In the same alternating rounds it times the walk's SSE2 and AVX2 paths from
// 0 without the checkpoints (the core compiled into this host), a chain of as
// many dependent additions as the walk has steps and the densities of the
// walk alone per lane path, and prints each one's ns per step as a ratio to
// the plain walk, the add chain and the densities. fnorm for q > 0 resumes
// from the last checkpoint: there its steps are those from the checkpoint on,
// against the add chain and the densities of that stretch.
// Each timing is the best of several rounds; a round repeats the call until it
// has run for at least 0.2 s. The calls run under the probe programs' control
// words (floating_point/control_words.h: invalid operation, division by zero
// and overflow trap), restored before anything is printed.
//
//   normlib_speed.exe           full measurement
//   normlib_speed.exe --quick   one call of each per q, one round (smoke run)
//
// A second table times fnorm for q > 0, which resumes the walk from 0 from
// its checkpoints (one every 1024 steps), against the walk of 1024 steps
// without them: the core's fast walk compiled into this host, which also
// gives the walk to 5 without the checkpoints.

#include <windows.h>

#include <normlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bench/walk_parts.h"
#include "core/walk.h"
#include "core/walk_checkpoints.h"
#include "tests/core/walk_with.h"
#include "runtime/fp_control.h"
#include "tests/core/reference_walk.h"

namespace {

constexpr double kArguments[] = {1.0, 5.0, -5.0, -38.5};
constexpr int kRounds = 5;
constexpr double kMinimumRoundSeconds = 0.2;

std::uint64_t bits_of(double x) {
  return std::bit_cast<std::uint64_t>(x);
}

// Out of line, so that both sides pay one call per evaluation.
[[gnu::noinline]] double reference_fnorm(double q) {
  return reference::fnorm(q);
}

using Function = double (*)(double);

double seconds_between(LARGE_INTEGER start, LARGE_INTEGER end, LARGE_INTEGER frequency) {
  return static_cast<double>(end.QuadPart - start.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

struct Round {
  double seconds;
  double last_result;
};

// Calls f(q) `calls` times. The argument passes through an empty asm on every
// call and every result is consumed by one, so no call is hoisted or dropped.
Round timed_round(Function f, double q, std::uint64_t calls, LARGE_INTEGER frequency) {
  double result = 0.0;
  LARGE_INTEGER start;
  LARGE_INTEGER end;
  QueryPerformanceCounter(&start);
  for (std::uint64_t i = 0; i < calls; ++i) {
    double argument = q;
    asm volatile("" : "+x"(argument));
    result = f(argument);
    asm volatile("" : : "x"(result));
  }
  QueryPerformanceCounter(&end);
  return {seconds_between(start, end, frequency), result};
}

// Number of calls that makes one round last at least the minimum time.
std::uint64_t calibrated_calls(Function f, double q, LARGE_INTEGER frequency) {
  std::uint64_t calls = 1;
  for (;;) {
    const double seconds = timed_round(f, q, calls, frequency).seconds;
    if (seconds >= kMinimumRoundSeconds) {
      return calls;
    }
    const double scale = seconds > 0.0 ? 1.2 * kMinimumRoundSeconds / seconds : 100.0;
    calls = std::max(
        calls + 1, static_cast<std::uint64_t>(static_cast<double>(calls) * std::min(scale, 100.0)));
  }
}

// The core's fast walk from 0 without the checkpoints, on the path FNORM
// would take.
[[gnu::noinline]] double walk_without_checkpoints(double q) {
  return utrapeze::fnorm_with(utrapeze::preferred_walk_path(), q);
}

// The table's labels name the interval.
static_assert(utrapeze::kCheckpointInterval == 1024);

struct CheckpointCase {
  const char *name;
  double q;
  Function f;
};

// The yardstick first: the walk of 1024 steps from 0 without the checkpoints
// (to 1024e-5: 1024 full steps and a shortened one). "fnorm longest" is just
// below the abscissa of checkpoint 1: 1024 steps from checkpoint 0, the most
// any q has left. 1024e-5 itself lies just above checkpoint 1.
void checkpoint_table(bool quick, LARGE_INTEGER frequency, bool &all_identical) {
  const double interval = static_cast<double>(utrapeze::kCheckpointInterval) * reference::kEpsilon;
  const CheckpointCase cases[] = {
      {"walk 1024 steps without", interval, walk_without_checkpoints},
      {"fnorm longest", std::nextafter(utrapeze::kWalkCheckpoints[1].x, 0.0), fnorm},
      {"fnorm 1024e-5", interval, fnorm},
      {"fnorm 1", 1.0, fnorm},
      {"fnorm 5", 5.0, fnorm},
      {"fnorm 7.17", 7.17, fnorm},
      {"fnorm 1e300", 1e300, fnorm},
      {"walk to 5 without", 5.0, walk_without_checkpoints},
  };
  constexpr int kCases = sizeof cases / sizeof cases[0];
  std::uint64_t calls[kCases];
  double best_ns[kCases];
  double worst_ns[kCases];
  double result[kCases];
  for (int i = 0; i < kCases; ++i) {
    calls[i] = quick ? 1 : calibrated_calls(cases[i].f, cases[i].q, frequency);
    best_ns[i] = INFINITY;
    worst_ns[i] = 0.0;
  }
  // Rounds of all cases alternate, as in measure().
  for (int round = 0; round < (quick ? 1 : kRounds); ++round) {
    for (int i = 0; i < kCases; ++i) {
      const Round r = timed_round(cases[i].f, cases[i].q, calls[i], frequency);
      const double ns = 1e9 * r.seconds / static_cast<double>(calls[i]);
      best_ns[i] = std::min(best_ns[i], ns);
      worst_ns[i] = std::max(worst_ns[i], ns);
      result[i] = r.last_result;
    }
  }
  std::printf("\nfnorm resumed from the checkpoints against the walk of 1024 steps without them\n");
  std::printf("%-24s %10s %14s %14s %14s\n", "call", "q", "ns per call", "/ 1024 steps",
              "rounds spread");
  for (int i = 0; i < kCases; ++i) {
    std::printf("%-24s %10g %14.0f %14.2f %13.1f%%\n", cases[i].name, cases[i].q, best_ns[i],
                best_ns[i] / best_ns[0], 100.0 * (worst_ns[i] / best_ns[i] - 1.0));
    // Beyond the density's zero bound every trapezoid is +0 (and from 2^37 on
    // the plain walk's abscissa stops moving): a walk to a larger q gives the
    // walk to 40.
    const double expected = reference_fnorm(std::min(cases[i].q, 40.0));
    if (bits_of(result[i]) != bits_of(expected)) {
      all_identical = false;
      std::printf("  MISMATCH: reference %016llX, result %016llX\n",
                  static_cast<unsigned long long>(bits_of(expected)),
                  static_cast<unsigned long long>(bits_of(result[i])));
    }
  }
  std::printf("fnorm(5): the walk of 500 000 steps without the checkpoints takes %.0f times as "
              "long\n",
              best_ns[kCases - 1] / best_ns[4]);
}

// The q being measured, for the parts that need more than q: the steps of its
// walk, and for q > 0 the last checkpoint at or below q and the steps from it.
struct Walk {
  double q;
  std::int64_t steps;
  double resumed_from;
  std::int64_t resumed_steps;
};
Walk g_walk{};

double add_chain_of_walk(double q) {
  return add_chain(q * 1e-6, g_walk.steps);
}
double add_chain_resumed(double q) {
  return add_chain(q * 1e-6, g_walk.resumed_steps);
}
double densities_sse2(double q) {
  return static_cast<double>(q < 0.0 ? density_sweep_sse2(q, 0.0) : density_sweep_sse2(0.0, q));
}
double densities_avx2(double q) {
  return static_cast<double>(q < 0.0 ? density_sweep_avx2(q, 0.0) : density_sweep_avx2(0.0, q));
}
double densities_resumed(double q) {
  return static_cast<double>(utrapeze::preferred_walk_path() == utrapeze::WalkPath::kAvx2
                                 ? density_sweep_avx2(g_walk.resumed_from, q)
                                 : density_sweep_sse2(g_walk.resumed_from, q));
}
[[gnu::noinline]] double walk_sse2(double q) {
  return utrapeze::fnorm_with(utrapeze::WalkPath::kSse2, q);
}
[[gnu::noinline]] double walk_avx2(double q) {
  return utrapeze::fnorm_with(utrapeze::WalkPath::kAvx2, q);
}

// The rows of the table for one q. Each row's ns per step is compared with
// that of its yardsticks (-1: none); `result` rows compute fnorm(q) and are
// checked against the reference bit for bit, `sweep` rows return their steps.
enum Row {
  kPlain,
  kAddChain,
  kDensitiesSse2,
  kDensitiesAvx2,
  kWalkSse2,
  kWalkAvx2,
  kAddResumed,
  kDensitiesResumed,
  kFnorm,
  kRows
};
struct RowSpec {
  const char *name;
  Function f;
  bool avx2_only;
  bool positive_only;
  bool resumed; // per step from the last checkpoint (q > 0)
  bool result;
  bool sweep;
  int add;
  int densities;
};
constexpr RowSpec kRowSpecs[kRows] = {
    {"plain", reference_fnorm, false, false, false, true, false, -1, -1},
    {"add chain", add_chain_of_walk, false, false, false, false, false, -1, -1},
    {"dens sse2", densities_sse2, false, false, false, false, true, kAddChain, -1},
    {"dens avx2", densities_avx2, true, false, false, false, true, kAddChain, -1},
    {"sse2", walk_sse2, false, false, false, true, false, kAddChain, kDensitiesSse2},
    {"avx2", walk_avx2, true, false, false, true, false, kAddChain, kDensitiesAvx2},
    {"add resumed", add_chain_resumed, false, true, true, false, false, -1, -1},
    {"dens resumed", densities_resumed, false, true, true, false, true, kAddResumed, -1},
    {"fnorm", fnorm, false, false, false, true, false, kAddChain, kDensitiesSse2},
};

// Best and worst time per call of each row for q. Rounds of all rows
// alternate so that a change of machine load touches them alike; every
// round's result is checked.
void measure_rows(double q, bool quick, LARGE_INTEGER frequency, bool (&active)[kRows],
                  double (&best_ns)[kRows], double (&worst_ns)[kRows], bool &all_identical) {
  std::uint64_t calls[kRows] = {};
  for (int r = 0; r < kRows; ++r) {
    best_ns[r] = INFINITY;
    worst_ns[r] = 0.0;
    if (active[r]) {
      calls[r] = quick ? 1 : calibrated_calls(kRowSpecs[r].f, q, frequency);
    }
  }
  for (int round = 0; round < (quick ? 1 : kRounds); ++round) {
    double expected = 0.0;
    for (int r = 0; r < kRows; ++r) {
      if (!active[r]) {
        continue;
      }
      const Round m = timed_round(kRowSpecs[r].f, q, calls[r], frequency);
      const double ns = 1e9 * m.seconds / static_cast<double>(calls[r]);
      best_ns[r] = std::min(best_ns[r], ns);
      worst_ns[r] = std::max(worst_ns[r], ns);
      if (r == kPlain) {
        expected = m.last_result;
      }
      const auto wanted =
          kRowSpecs[r].sweep
              ? static_cast<double>(kRowSpecs[r].resumed ? g_walk.resumed_steps : g_walk.steps)
              : expected;
      if ((kRowSpecs[r].result || kRowSpecs[r].sweep) &&
          bits_of(m.last_result) != bits_of(wanted)) {
        all_identical = false;
        std::printf("  MISMATCH (%s): expected %016llX, result %016llX\n", kRowSpecs[r].name,
                    static_cast<unsigned long long>(bits_of(wanted)),
                    static_cast<unsigned long long>(bits_of(m.last_result)));
      }
    }
  }
}

void print_ratio(double ns, int yardstick, const double (&per_step)[kRows]) {
  if (yardstick < 0 || !(per_step[yardstick] > 0.0)) {
    std::printf(" %8s", "-");
  } else {
    std::printf(" %8.2f", ns / per_step[yardstick]);
  }
}

} // namespace

int main(int argc, char **argv) {
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else {
      std::fprintf(stderr, "usage: normlib_speed [--quick]\n");
      return 2;
    }
  }

  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);

  std::printf(
      "fnorm of Normlib.dll (bound at load time) against the reference walk in this host\n");
  std::printf("control words x87 %04X MXCSR %04X; %s\n", floating_point::probe_x87_control_word,
              floating_point::probe_mxcsr,
              quick ? "smoke run: one call per row, one round"
                    : "best of 5 rounds, each at least 0.2 s");
  std::printf("per step: each row against the plain walk, a chain of dependent additions and the "
              "densities alone\n");
  std::printf("%8s %-12s %9s %14s %10s %8s %8s %8s %8s\n", "q", "row", "steps", "ns per call",
              "ns/step", "spread", "/ plain", "/ add", "/ dens");

  bool all_identical = true;
  const bool avx2 = utrapeze::cpu_supports_avx2();
  for (const double q : kArguments) {
    const double a = q < 0.0 ? q : 0.0;
    const double b = q < 0.0 ? 0.0 : q;
    g_walk = {q, walk_steps(a, b), 0.0, 0};
    if (q > 0.0) {
      g_walk.resumed_from = utrapeze::last_checkpoint_at_or_below(q).x;
      g_walk.resumed_steps = walk_steps(g_walk.resumed_from, q);
    }
    bool active[kRows];
    for (int r = 0; r < kRows; ++r) {
      active[r] = (avx2 || !kRowSpecs[r].avx2_only) && (q > 0.0 || !kRowSpecs[r].positive_only);
    }
    double best_ns[kRows];
    double worst_ns[kRows];
    const runtime::FpState saved = runtime::read_fp_state();
    runtime::reset_fp_control();
    const bool preferred_avx2 = utrapeze::preferred_walk_path() == utrapeze::WalkPath::kAvx2;
    measure_rows(q, quick, frequency, active, best_ns, worst_ns, all_identical);
    runtime::load_fp_state(saved);

    double per_step[kRows] = {};
    std::int64_t steps[kRows] = {};
    for (int r = 0; r < kRows; ++r) {
      const bool resumed = kRowSpecs[r].resumed || (r == kFnorm && q > 0.0);
      steps[r] = resumed ? g_walk.resumed_steps : g_walk.steps;
      per_step[r] = active[r] ? best_ns[r] / static_cast<double>(steps[r]) : -1.0;
    }
    for (int r = 0; r < kRows; ++r) {
      if (!active[r]) {
        continue;
      }
      RowSpec spec = kRowSpecs[r];
      if (r == kFnorm) {
        // fnorm takes the AVX2 path where it can; for q > 0 it walks from
        // the last checkpoint.
        spec.add = q > 0.0 ? kAddResumed : kAddChain;
        spec.densities = q > 0.0          ? kDensitiesResumed
                         : preferred_avx2 ? kDensitiesAvx2
                                          : kDensitiesSse2;
      }
      std::printf("%8g %-12s %9lld %14.0f %10.3f %7.1f%%", q, spec.name,
                  static_cast<long long>(steps[r]), best_ns[r], per_step[r],
                  100.0 * (worst_ns[r] / best_ns[r] - 1.0));
      print_ratio(per_step[r], r == kPlain ? -1 : kPlain, per_step);
      print_ratio(per_step[r], spec.add, per_step);
      print_ratio(per_step[r], spec.densities, per_step);
      std::printf("\n");
    }
  }
  std::printf("spread: slowest round over fastest; fnorm for q > 0 resumes from the last "
              "checkpoint, so its steps, add chain and densities are those from there on\n");

  const runtime::FpState saved = runtime::read_fp_state();
  runtime::reset_fp_control();
  checkpoint_table(quick, frequency, all_identical);
  runtime::load_fp_state(saved);
  return all_identical ? 0 : 1;
}
