// Whole-program speed of Normlib.dll's fnorm under Wine (or Windows), against
// the plain reference walk compiled into this host with the project's numeric
// flags. fnorm is bound at load time through the import library
// libNormlib.dll.a, the way a host that includes <normlib.h> binds it.
//
// For each q the two results must be bit-identical (exit status 1 if not).
// Each timing is the best of several rounds; a round repeats the call until it
// has run for at least 0.2 s. The calls run under the probe programs' control
// words (x87 1332 hex, MXCSR 1900 hex: invalid operation, division by zero and
// overflow trap), restored before anything is printed.
//
//   normlib_speed.exe           full measurement
//   normlib_speed.exe --quick   one call of each per q, one round (smoke run)
//
// A second table times fnorm for q > 0, which resumes the walk from 0 from
// its checkpoints (one every 1024 steps), against the walk of 1024 steps
// without them: the core's fast walk compiled into this host, which also
// gives today's walk to 5 without the checkpoints.

#include <windows.h>

#include <normlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/walk.h"
#include "core/walk_with.h"
#include "tests/core/reference_walk.h"

namespace {

constexpr double kArguments[] = {1.0, 5.0, -5.0, -38.5, 8.0};
constexpr int kRounds = 5;
constexpr double kMinimumRoundSeconds = 0.2;

constexpr std::uint16_t kProbeX87Control = 0x1332;
constexpr std::uint32_t kProbeMxcsr = 0x1900;

struct FpControl {
  std::uint16_t x87_control;
  std::uint32_t mxcsr;
};

FpControl current_fp_control() {
  FpControl state{};
  asm volatile("fnstcw %0\n\tstmxcsr %1" : "=m"(state.x87_control), "=m"(state.mxcsr));
  return state;
}

void load_fp_control(const FpControl &state) {
  asm volatile("fldcw %0\n\tldmxcsr %1" : : "m"(state.x87_control), "m"(state.mxcsr) : "memory");
}

std::uint64_t bits_of(double x) {
  return std::bit_cast<std::uint64_t>(x);
}

// Out of line, so that both sides pay one call per evaluation.
[[gnu::noinline]] double reference_fnorm(double q) {
  return reference::fnorm(q);
}

using Function = double (*)(double);

// Steps of the walk for q: the abscissa climbs by repeated addition of the
// step, exactly as the walk produces it, so the drift of the sum is counted.
std::uint64_t walk_steps(double q) {
  if (q == 0.0) {
    return 0;
  }
  const double a = q < 0.0 ? q : 0.0;
  const double b = q < 0.0 ? 0.0 : q;
  std::uint64_t steps = 0;
  for (double x = a; x < b; x = std::min(x + reference::kEpsilon, b)) {
    ++steps;
  }
  return steps;
}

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

constexpr int kCheckpointInterval = 1024;

// The abscissa after `steps` full steps from 0, as the walk produces it.
double abscissa_after(int steps) {
  double x = 0.0;
  for (int i = 0; i < steps; ++i) {
    x = x + reference::kEpsilon;
  }
  return x;
}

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
  const double interval = kCheckpointInterval * reference::kEpsilon;
  const CheckpointCase cases[] = {
      {"walk 1024 steps without", interval, walk_without_checkpoints},
      {"fnorm longest", std::nextafter(abscissa_after(kCheckpointInterval), 0.0), fnorm},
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

struct Measurement {
  double reference_ns;
  double fnorm_ns;
  double reference_result;
  double fnorm_result;
  bool identical;
};

// Best time per call of each side. Rounds of the two sides alternate so that
// a change of machine load touches both alike; every round's result is checked.
Measurement measure(double q, bool quick, LARGE_INTEGER frequency) {
  const std::uint64_t reference_calls = quick ? 1 : calibrated_calls(reference_fnorm, q, frequency);
  const std::uint64_t fnorm_calls = quick ? 1 : calibrated_calls(fnorm, q, frequency);
  const int rounds = quick ? 1 : kRounds;
  Measurement m{INFINITY, INFINITY, 0.0, 0.0, true};
  for (int round = 0; round < rounds; ++round) {
    const Round r = timed_round(reference_fnorm, q, reference_calls, frequency);
    const Round f = timed_round(fnorm, q, fnorm_calls, frequency);
    m.reference_ns =
        std::min(m.reference_ns, 1e9 * r.seconds / static_cast<double>(reference_calls));
    m.fnorm_ns = std::min(m.fnorm_ns, 1e9 * f.seconds / static_cast<double>(fnorm_calls));
    m.reference_result = r.last_result;
    m.fnorm_result = f.last_result;
    m.identical = m.identical && bits_of(r.last_result) == bits_of(f.last_result);
  }
  return m;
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
  std::printf("control words x87 %04X MXCSR %04X; %s\n", kProbeX87Control, kProbeMxcsr,
              quick ? "smoke run: one call per side, one round"
                    : "best of 5 rounds, each at least 0.2 s");
  std::printf("%8s %9s %15s %15s %12s %14s %10s\n", "q", "steps", "reference ns", "fnorm ns",
              "ref ns/step", "fnorm ns/step", "ref/fnorm");

  bool all_identical = true;
  for (const double q : kArguments) {
    const FpControl saved = current_fp_control();
    load_fp_control({kProbeX87Control, kProbeMxcsr});
    const Measurement m = measure(q, quick, frequency);
    load_fp_control(saved);

    const std::uint64_t steps = walk_steps(q);
    const double per_step = steps > 0 ? static_cast<double>(steps) : 1.0;
    std::printf("%8g %9llu %15.0f %15.0f %12.3f %14.3f %10.2f\n", q,
                static_cast<unsigned long long>(steps), m.reference_ns, m.fnorm_ns,
                m.reference_ns / per_step, m.fnorm_ns / per_step, m.reference_ns / m.fnorm_ns);
    if (!m.identical) {
      all_identical = false;
      std::printf("  MISMATCH: reference %016llX, fnorm %016llX\n",
                  static_cast<unsigned long long>(bits_of(m.reference_result)),
                  static_cast<unsigned long long>(bits_of(m.fnorm_result)));
    }
  }
  std::printf("ns/step of both sides is per step of the reference walk (two exponentials each)\n");

  const FpControl saved = current_fp_control();
  load_fp_control({kProbeX87Control, kProbeMxcsr});
  checkpoint_table(quick, frequency, all_identical);
  load_fp_control(saved);
  return all_identical ? 0 : 1;
}
