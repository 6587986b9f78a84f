// FNORM and each of its walk paths against the plain walk (two exponentials per step, every
// step taken), all under the probe programs' MXCSR 0x1900, in one run. After
// the Google Benchmark table it prints ns per step and the speed-up of each
// path over the plain walk, and for the arguments whose plain walk does not
// end (or takes days) the cost relative to q = 8 and q = -39. The path rows
// walk from 0 without the checkpoints; a last table compares FNORM for q > 0,
// which resumes from them, with the walk of one checkpoint interval.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include <xmmintrin.h>

#include "core/density.h"
#include "core/utrapeze.h"
#include "core/walk.h"
#include "core/walk_checkpoints.h"
#include "core/walk_with.h"
#include "tests/core/reference_walk.h"

namespace {

using utrapeze::WalkPath;

constexpr double kEpsilon = utrapeze::kIntegrationStep;
constexpr unsigned kProbeMxcsr = 0x1900;

struct Path {
  const char *name;
  WalkPath path;
  bool exported; // FNORM itself, on the path it chooses
};

const std::vector<double> kArguments{1.0, 5.0, -5.0, -38.5, -39.0, 8.0, 40.0, 1e300, -1e6};

// The plain walk ends in reasonable time for these.
bool has_plain_walk(double q) {
  return std::fabs(q) <= 40.0;
}

double plain_steps(double q) {
  return std::ceil(std::fabs(q) / kEpsilon);
}

std::string label(double q) {
  char text[32];
  std::snprintf(text, sizeof text, "q=%g", q);
  return text;
}

template <class F> void run_under_probe_mxcsr(benchmark::State &state, double q, F f) {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(kProbeMxcsr);
  for (auto _ : state) {
    benchmark::DoNotOptimize(f(q));
  }
  _mm_setcsr(saved);
  if (has_plain_walk(q)) {
    state.counters["ns_per_step"] =
        benchmark::Counter(plain_steps(q), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
  }
}

// The walk from 0 resumed from its checkpoints. The yardstick is the walk
// of one checkpoint interval K from 0 without them (to K * 1e-5: K full steps
// and a shortened one); "resumed, longest" is FNORM just below the abscissa
// of checkpoint 1, which walks K steps from checkpoint 0, the most any q has
// left. K * 1e-5 itself lies just above checkpoint 1.
struct CheckpointCase {
  const char *name;
  double q;
  bool resumed; // FNORM; otherwise the fast walk from 0 without the checkpoints
};

std::vector<CheckpointCase> checkpoint_cases() {
  const double interval = static_cast<double>(utrapeze::kCheckpointInterval) * kEpsilon;
  const double below_first = std::nextafter(utrapeze::kWalkCheckpoints[1].x, 0.0);
  return {{"walk K steps without", interval, false},
          {"resumed, longest", below_first, true},
          {"resumed, q=K*1e-5", interval, true},
          {"resumed, q=1", 1.0, true},
          {"resumed, q=5", 5.0, true},
          {"resumed, q=7.17", 7.17, true},
          {"resumed, q=1e300", 1e300, true},
          {"walk to 5 without", 5.0, false}};
}

std::string checkpoint_label(const CheckpointCase &c) {
  std::string name = c.name;
  for (char &ch : name) {
    ch = ch == ' ' || ch == ',' ? '_' : ch;
  }
  return "checkpoints/" + name;
}

// Keeps the time per iteration of every run, by name: the shortest of its
// repetitions (--benchmark_repetitions), the one least disturbed by other load.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        const std::string name = run.run_name.str();
        const double ns = run.GetAdjustedRealTime() * unit_to_ns(run.time_unit);
        const auto found = times_ns.find(name);
        if (found == times_ns.end() || ns < found->second) {
          times_ns[name] = ns;
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times_ns;

private:
  static double unit_to_ns(benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kNanosecond:
      return 1.0;
    case benchmark::kMicrosecond:
      return 1e3;
    case benchmark::kMillisecond:
      return 1e6;
    case benchmark::kSecond:
      return 1e9;
    }
    return 1.0;
  }
};

} // namespace

int main(int argc, char **argv) {
  const unsigned saved_mxcsr = _mm_getcsr();
  std::vector<Path> paths{{"sse2", WalkPath::kSse2, false}};
  if (utrapeze::cpu_supports_avx2()) {
    paths.push_back({"avx2", WalkPath::kAvx2, false});
  }
  paths.push_back({"FNORM", WalkPath::kPlainScalar, true}); // the path FNORM chooses itself
  for (double q : kArguments) {
    if (has_plain_walk(q)) {
      benchmark::RegisterBenchmark(("plain/" + label(q)).c_str(), [q](benchmark::State &state) {
        run_under_probe_mxcsr(state, q, reference::fnorm);
      })->Unit(benchmark::kMillisecond);
    }
    for (const Path &path : paths) {
      const WalkPath which = path.path;
      const bool exported = path.exported;
      benchmark::RegisterBenchmark(("fnorm/" + std::string(path.name) + "/" + label(q)).c_str(),
                                   [q, which, exported](benchmark::State &state) {
                                     run_under_probe_mxcsr(state, q, [which, exported](double x) {
                                       return exported ? FNORM(x) : utrapeze::fnorm_with(which, x);
                                     });
                                   })
          ->Unit(benchmark::kMillisecond);
    }
  }

  _mm_setcsr(kProbeMxcsr);
  const WalkPath fast = utrapeze::preferred_walk_path();
  _mm_setcsr(saved_mxcsr);
  for (const CheckpointCase &c : checkpoint_cases()) {
    const double q = c.q;
    const bool resumed = c.resumed;
    benchmark::RegisterBenchmark(checkpoint_label(c).c_str(), [q, resumed,
                                                               fast](benchmark::State &state) {
      const unsigned saved = _mm_getcsr();
      _mm_setcsr(kProbeMxcsr);
      for (auto _ : state) {
        double argument = q;
        asm volatile("" : "+x"(argument)); // a new argument for every call
        benchmark::DoNotOptimize(resumed ? FNORM(argument) : utrapeze::fnorm_with(fast, argument));
      }
      _mm_setcsr(saved);
    })->Unit(benchmark::kMicrosecond);
  }

  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto &t = reporter.times_ns;
  std::printf("\n%-10s %-8s %14s %12s %10s\n", "argument", "path", "ms per call", "ns per step",
              "speed-up");
  for (double q : kArguments) {
    const auto plain = t.find("plain/" + label(q));
    if (plain != t.end()) {
      std::printf("%-10s %-8s %14.3f %12.3f %10s\n", label(q).c_str(), "plain", plain->second / 1e6,
                  plain->second / plain_steps(q), "1.0");
    }
    for (const Path &path : paths) {
      const auto it = t.find("fnorm/" + std::string(path.name) + "/" + label(q));
      if (it == t.end()) {
        continue;
      }
      char ratio[32] = "-";
      char per_step[32] = "-";
      if (plain != t.end()) {
        std::snprintf(ratio, sizeof ratio, "%.1f", plain->second / it->second);
        std::snprintf(per_step, sizeof per_step, "%.3f", it->second / plain_steps(q));
      } else {
        // No plain walk: relative to the costliest bounded arguments.
        const auto eight = t.find("fnorm/" + std::string(path.name) + "/" + label(8.0));
        const auto minus39 = t.find("fnorm/" + std::string(path.name) + "/" + label(-39.0));
        if (eight != t.end() && minus39 != t.end()) {
          std::snprintf(ratio, sizeof ratio, "%.2fx(8) %.2fx(-39)", it->second / eight->second,
                        it->second / minus39->second);
        }
      }
      std::printf("%-10s %-8s %14.3f %12s %10s\n", label(q).c_str(), path.name, it->second / 1e6,
                  per_step, ratio);
    }
  }

  std::printf("\nWalk from 0 resumed from its checkpoints (K = %lld steps apart), against the\n"
              "walk of K steps without them\n",
              static_cast<long long>(utrapeze::kCheckpointInterval));
  std::printf("%-24s %14s %14s\n", "call", "us per call", "/ K-step walk");
  const std::vector<CheckpointCase> cases = checkpoint_cases();
  const auto yardstick = t.find(checkpoint_label(cases.front()));
  for (const CheckpointCase &c : cases) {
    const auto it = t.find(checkpoint_label(c));
    if (it == t.end() || yardstick == t.end()) {
      continue;
    }
    std::printf("%-24s %14.3f %14.2f\n", c.name, it->second / 1e3, it->second / yardstick->second);
  }
  const auto today = t.find(checkpoint_label(cases.back()));
  const auto resumed_five = t.find(checkpoint_label({"resumed, q=5", 5.0, true}));
  if (today != t.end() && resumed_five != t.end()) {
    std::printf("fnorm(5): the walk of 500 000 steps without the checkpoints takes %.0f times as "
                "long as FNORM(5)\n",
                today->second / resumed_five->second);
  }
  return 0;
}
