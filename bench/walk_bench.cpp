// FNORM and each of its walk paths against the plain walk (two exponentials per step, every
// step taken), all under the probe programs' MXCSR, in one run. After
// the Google Benchmark table it prints ns per step and the speed-up of each
// path over the plain walk, and for the arguments whose plain walk does not
// end (or takes days) the cost relative to q = 8 and q = -39. The path rows
// walk from 0 without the checkpoints. A second table gives, for a few q,
// each row's ns per step as a ratio to the plain walk, to a chain of as many
// dependent additions as the walk has steps and to the densities of the walk
// alone (per lane path); FNORM for q > 0 resumes from the checkpoints, so
// there its steps are those from the last checkpoint, and its add chain and
// densities are those of that stretch. A third table compares FNORM for q > 0
// with the walk of one checkpoint interval. A last one sets the walks that
// start late, below -9.5 (deep_tail.h), against the walk from -9.5 on the
// same path, and the late walk with two sums against the same walk with one.
// The figures follow as machine-readable rows (rows.h).
//
// With --curve it times instead one call of each row for q from -40 to 40
// and prints them as rows of the table "curve" (scripts/performance.py plots
// them).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "bench/rows.h"
#include "bench/walk_parts.h"
#include "core/dispatch/cpu_features.h"
#include "core/dispatch/walk.h"
#include "core/tables/walk_checkpoints.h"
#include "core/utrapeze.h"
#include "floating_point/control_words.h"
#include "oracles/mxcsr_scope.h"
#include "oracles/reference_walk.h"
#include "oracles/walk_with.h"

namespace {

using utrapeze::WalkPath;

constexpr std::uint32_t kProbeMxcsr = floating_point::kProbeMxcsr;

// FNORM on a path fixed for the call, or with no path fixed: FNORM itself,
// on the path it chooses.
struct Path {
  const char *name;
  std::optional<WalkPath> fixed;
};
double call(const Path &path, double q) {
  return path.fixed ? utrapeze::fnorm_with(*path.fixed, q) : FNORM(q);
}

const std::vector<double> kArguments{1.0,   5.0,   -2.0, -5.0, -9.5,  -20.0,
                                     -38.5, -39.0, 8.0,  40.0, 1e300, -1e6};

// The plain walk ends in reasonable time for these.
bool has_plain_walk(double q) {
  return std::fabs(q) <= 40.0;
}

std::string label(double q) {
  char text[32];
  std::snprintf(text, sizeof text, "q=%g", q);
  return text;
}

// A benchmark's best and worst time per iteration over its repetitions
// (--benchmark_repetitions); the best is the one least disturbed by other
// load. Unset where the filter left the benchmark out.
struct Timing {
  double best_ns = std::numeric_limits<double>::infinity();
  double worst_ns = 0.0;
  bool ran() const { return worst_ns > 0.0; }
  double spread_percent() const { return 100.0 * (worst_ns / best_ns - 1.0); }
};

// The reporter that fills each registered benchmark's Timing; the names
// join registration and report here only.
class Timings : public benchmark::ConsoleReporter {
public:
  const Timing *add(const std::string &name) { return &by_name_[name]; }

  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      const auto timing = by_name_.find(run.run_name.str());
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && timing != by_name_.end()) {
        const double ns = run.GetAdjustedRealTime() * unit_to_ns(run.time_unit);
        timing->second.best_ns = std::min(timing->second.best_ns, ns);
        timing->second.worst_ns = std::max(timing->second.worst_ns, ns);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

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
  std::map<std::string, Timing> by_name_;
};

// Registers the benchmark NAME: f(q) under the probe programs' MXCSR, the
// argument passed through an empty asm so that every call is made anew.
// With steps, Google Benchmark's table shows ns per step too.
template <class F>
const Timing *register_call(Timings &timings, const std::string &name, benchmark::TimeUnit unit,
                            double q, F f, std::int64_t steps = 0) {
  benchmark::RegisterBenchmark(name.c_str(), [q, f, steps](benchmark::State &state) {
    {
      const oracles::MxcsrScope probe(kProbeMxcsr);
      for (auto _ : state) {
        double argument = q;
        asm volatile("" : "+x"(argument));
        benchmark::DoNotOptimize(f(argument));
      }
    }
    if (steps > 0) {
      state.counters["ns_per_step"] = benchmark::Counter(
          static_cast<double>(steps),
          benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
  })->Unit(unit);
  return timings.add(name);
}

// The steps Google Benchmark's table divides a call of fnorm(q) by.
std::int64_t counted_steps(double q) {
  return has_plain_walk(q) ? bench::walk_of(q).steps : 0;
}

const Timing *register_path_call(Timings &timings, const std::string &name,
                                 benchmark::TimeUnit unit, const Path &path, double q) {
  return register_call(
      timings, name, unit, q, [path](double x) { return call(path, x); }, counted_steps(q));
}

const Timing *register_plain(Timings &timings, const std::string &name, benchmark::TimeUnit unit,
                             double q) {
  return register_call(timings, name, unit, q, reference::fnorm, counted_steps(q));
}

const Timing *register_add_chain(Timings &timings, const std::string &name, std::int64_t steps) {
  return register_call(timings, name, benchmark::kMicrosecond, 0.0, [steps](double) {
    double term = 1e-6;
    asm volatile("" : "+x"(term));
    return add_chain(term, steps);
  });
}

// The densities of the walk from a to b alone on a lane path, into `timing`
// (none for a path without a sweep); false where the sweep misses steps of
// the walk it stands for.
bool register_densities(Timings &timings, const std::string &name, WalkPath path, double a,
                        double b, const Timing *&timing) {
  timing = nullptr;
  const DensitySweep sweep = density_sweep_of(path);
  if (sweep == nullptr) {
    return true;
  }
  if (sweep(a, b) != bench::walk_steps(a, b)) {
    std::fprintf(stderr, "the densities' sweep from %g to %g misses steps of the walk\n", a, b);
    return false;
  }
  timing = register_call(timings, name, benchmark::kMicrosecond, 0.0,
                         [sweep, a, b](double) { return static_cast<double>(sweep(a, b)); });
  return true;
}

// What one run measures: the lane paths this CPU runs, FNORM's own path and
// every row of the tables.
struct Setup {
  std::vector<WalkPath> lanes;
  std::vector<Path> paths; // the lane paths' walks from 0, then FNORM
  WalkPath fastest;        // the path FNORM takes under the probe programs' MXCSR
};

// One argument of the first table: the plain walk (where it ends) and
// every Path.
struct CallRows {
  double q;
  const Timing *plain = nullptr;
  std::vector<const Timing *> paths = {};
};

// The yardsticks of one argument of the table per step: the add chain and
// the densities of each lane path over the walk from 0, and for q > 0 those
// of FNORM's stretch from the last checkpoint on its path.
struct Yardsticks {
  bench::WalkOf walk;
  const CallRows *calls;
  const Timing *add_chain = nullptr;
  std::vector<const Timing *> densities = {}; // per lane path
  const Timing *add_resumed = nullptr;
  const Timing *densities_resumed = nullptr;
};

struct CheckpointRow {
  bench::CheckpointCase call;
  const Timing *timing;
};

// One call of a path's late tables: fnorm(q) deep in the tail, or the late
// walk of q.
struct LateRow {
  const char *name;
  double q;
  const Timing *timing;
};
// One path's rows of the late tables, each set against the first.
struct LateRows {
  const char *path;
  std::vector<LateRow> deep = {}; // per DeepCase
  std::vector<LateRow> late = {}; // per LateWalkCase; lane paths only
};

struct Registered {
  std::vector<CallRows> calls; // by kArguments
  std::vector<Yardsticks> per_step;
  std::vector<CheckpointRow> checkpoints;
  std::vector<LateRows> late;
};

// The first table, whose rows the table per step shares.
void register_calls(Timings &timings, const Setup &setup, Registered &r) {
  r.calls.reserve(kArguments.size());
  for (const double q : kArguments) {
    CallRows &rows = r.calls.emplace_back(CallRows{q});
    if (has_plain_walk(q)) {
      rows.plain = register_plain(timings, "plain/" + label(q), benchmark::kMillisecond, q);
    }
    for (const Path &path : setup.paths) {
      rows.paths.push_back(register_path_call(timings,
                                              "fnorm/" + std::string(path.name) + "/" + label(q),
                                              benchmark::kMillisecond, path, q));
    }
  }
}

// The yardsticks of the table per step; false where a sweep misses steps.
bool register_yardsticks(Timings &timings, const Setup &setup, Registered &r) {
  for (const double q : bench::kRatioArguments) {
    const auto calls = std::find_if(r.calls.begin(), r.calls.end(),
                                    [q](const CallRows &rows) { return rows.q == q; });
    Yardsticks y{.walk = bench::walk_of(q), .calls = &*calls};
    y.add_chain = register_add_chain(timings, "addchain/" + label(q), y.walk.steps);
    for (const WalkPath lane : setup.lanes) {
      const std::string name = utrapeze::walk_path_name(lane);
      if (!register_densities(timings, "densities/" + name + "/" + label(q), lane, y.walk.from,
                              y.walk.to, y.densities.emplace_back())) {
        return false;
      }
    }
    if (q > 0.0) {
      const std::string suffix = "resumed/" + label(q);
      y.add_resumed = register_add_chain(timings, "addchain/" + suffix, y.walk.fnorm_steps);
      if (!register_densities(timings,
                              "densities/" + std::string(utrapeze::walk_path_name(setup.fastest)) +
                                  "/" + suffix,
                              setup.fastest, y.walk.fnorm_from, q, y.densities_resumed)) {
        return false;
      }
    }
    r.per_step.push_back(y);
  }
  return true;
}

void register_checkpoints(Timings &timings, const Setup &setup, Registered &r) {
  const Path fastest{utrapeze::walk_path_name(setup.fastest), setup.fastest};
  const Path exported{"FNORM", std::nullopt};
  for (const bench::CheckpointCase &c : bench::checkpoint_cases()) {
    std::string name = c.name;
    std::replace_if(
        name.begin(), name.end(), [](char ch) { return ch == ' ' || ch == ','; }, '_');
    const Path path = c.resumed ? exported : fastest;
    r.checkpoints.push_back(
        {c, register_call(timings, "checkpoints/" + name, benchmark::kMicrosecond, c.q,
                          [path](double x) { return call(path, x); })});
  }
}

// Every path's calls deep in the tail, and each lane path's late walks.
void register_late(Timings &timings, const Setup &setup, Registered &r) {
  const auto late_label = [](const char *path, const char *name) {
    std::string label = std::string("late/") + path + "/" + name;
    std::replace(label.begin(), label.end(), ' ', '_');
    return label;
  };
  for (const Path &path : setup.paths) {
    LateRows &rows = r.late.emplace_back(LateRows{path.name});
    for (const bench::DeepCase &c : bench::deep_cases()) {
      rows.deep.push_back({.name = c.name,
                           .q = c.q,
                           .timing = register_path_call(timings, late_label(path.name, c.name),
                                                        benchmark::kMillisecond, path, c.q)});
    }
    if (!path.fixed) {
      continue;
    }
    const WalkPath lane = *path.fixed;
    for (const bench::LateWalkCase &c : bench::late_walk_cases()) {
      rows.late.push_back(
          {.name = c.name,
           .q = bench::kLateWalkArgument,
           .timing = register_call(timings, late_label(path.name, c.name), benchmark::kMillisecond,
                                   0.0, [lane, c](double) { return bench::late_walk(lane, c); })});
    }
  }
}

void print_call_table(const Registered &r, const Setup &setup) {
  std::printf("\n%-10s %-8s %14s %12s %10s\n", "argument", "path", "ms per call", "ns per step",
              "speed-up");
  const auto at = [&r](double q, std::size_t path) {
    const auto rows = std::find_if(r.calls.begin(), r.calls.end(),
                                   [q](const CallRows &row) { return row.q == q; });
    return rows == r.calls.end() ? nullptr : rows->paths[path];
  };
  for (const CallRows &rows : r.calls) {
    const std::string q = label(rows.q);
    const bool plain = rows.plain != nullptr && rows.plain->ran();
    const double steps = plain ? static_cast<double>(bench::walk_of(rows.q).steps) : 0.0;
    if (plain) {
      std::printf("%-10s %-8s %14.3f %12.3f %10s\n", q.c_str(), "plain", rows.plain->best_ns / 1e6,
                  rows.plain->best_ns / steps, "1.0");
    }
    for (std::size_t p = 0; p < setup.paths.size(); ++p) {
      const Timing &t = *rows.paths[p];
      if (!t.ran()) {
        continue;
      }
      char ratio[32] = "-";
      char per_step[32] = "-";
      if (plain) {
        std::snprintf(ratio, sizeof ratio, "%.1f", rows.plain->best_ns / t.best_ns);
        std::snprintf(per_step, sizeof per_step, "%.3f", t.best_ns / steps);
      } else {
        // No plain walk: relative to the costliest bounded arguments.
        const Timing *eight = at(8.0, p);
        const Timing *minus39 = at(-39.0, p);
        if (eight != nullptr && eight->ran() && minus39 != nullptr && minus39->ran()) {
          std::snprintf(ratio, sizeof ratio, "%.2fx(8) %.2fx(-39)", t.best_ns / eight->best_ns,
                        t.best_ns / minus39->best_ns);
        }
      }
      std::printf("%-10s %-8s %14.3f %12s %10s\n", q.c_str(), setup.paths[p].name, t.best_ns / 1e6,
                  per_step, ratio);
    }
  }
}

// Per step, each row against the plain walk, the add chain and the
// densities alone, with the spread of its repetitions.
void print_per_step_table(const Registered &r, const Setup &setup, std::vector<bench::Row> &rows) {
  std::printf("\nper step: each row against the plain walk, a chain of dependent additions and "
              "the densities alone\n");
  std::printf("%-10s %-12s %9s %10s %8s %8s %8s %8s\n", "argument", "row", "steps", "ns/step",
              "spread", "/ plain", "/ add", "/ dens");
  for (const Yardsticks &y : r.per_step) {
    const std::string q = label(y.walk.q);
    const auto per_step = [](const Timing *t, std::int64_t steps) {
      return t != nullptr && t->ran() ? t->best_ns / static_cast<double>(steps) : -1.0;
    };
    const double plain = per_step(y.calls->plain, y.walk.steps);
    // A row of `steps` steps against the plain walk (unless it is the plain
    // walk) and its yardsticks over the same steps.
    const auto row = [&](const std::string &title, const Timing *t, std::int64_t steps,
                         const Timing *add, const Timing *densities, std::optional<WalkPath> path) {
      const double ns = per_step(t, steps);
      if (ns < 0.0) {
        return;
      }
      bench::Row &line = rows.emplace_back("ratio", title, y.walk.q, t->best_ns, t->worst_ns);
      line.field("steps", static_cast<double>(steps)).field("ns_per_step", ns);
      if (path) {
        line.field("path", utrapeze::walk_path_name(*path));
      }
      const auto ratio = [&](const char *key, double yardstick, char(&text)[16]) {
        if (yardstick > 0.0) {
          std::snprintf(text, sizeof text, "%.2f", ns / yardstick);
          line.field(key, ns / yardstick);
        } else {
          std::snprintf(text, sizeof text, "-");
        }
      };
      char to_plain[16];
      char to_add[16];
      char to_densities[16];
      ratio("to_plain", t == y.calls->plain ? -1.0 : plain, to_plain);
      ratio("to_add", per_step(add, steps), to_add);
      ratio("to_dens", per_step(densities, steps), to_densities);
      std::printf("%-10s %-12s %9.0f %10.3f %7.1f%% %8s %8s %8s\n", q.c_str(), title.c_str(),
                  static_cast<double>(steps), ns, t->spread_percent(), to_plain, to_add,
                  to_densities);
    };
    const std::int64_t steps = y.walk.steps;
    row("plain", y.calls->plain, steps, nullptr, nullptr, std::nullopt);
    row("add chain", y.add_chain, steps, nullptr, nullptr, std::nullopt);
    for (std::size_t l = 0; l < setup.lanes.size(); ++l) {
      const std::string name = utrapeze::walk_path_name(setup.lanes[l]);
      row("dens " + name, y.densities[l], steps, y.add_chain, nullptr, setup.lanes[l]);
    }
    for (std::size_t l = 0; l < setup.lanes.size(); ++l) {
      row(utrapeze::walk_path_name(setup.lanes[l]), y.calls->paths[l], steps, y.add_chain,
          y.densities[l], setup.lanes[l]);
    }
    const Timing *fnorm = y.calls->paths.back();
    if (y.walk.q > 0.0) {
      const std::int64_t resumed = y.walk.fnorm_steps;
      row("add resumed", y.add_resumed, resumed, nullptr, nullptr, std::nullopt);
      row("dens resumed", y.densities_resumed, resumed, y.add_resumed, nullptr, setup.fastest);
      row("FNORM", fnorm, resumed, y.add_resumed, y.densities_resumed, std::nullopt);
    } else {
      const auto fastest = std::find(setup.lanes.begin(), setup.lanes.end(), setup.fastest);
      const Timing *densities =
          fastest == setup.lanes.end() ? nullptr : y.densities[fastest - setup.lanes.begin()];
      row("FNORM", fnorm, steps, y.add_chain, densities, std::nullopt);
    }
  }
  std::printf(
      "FNORM for q > 0 resumes from the last checkpoint: its steps, add chain and densities "
      "are those from there on\n");
}

void print_checkpoint_table(const Registered &r, std::vector<bench::Row> &rows) {
  std::printf("\nWalk from 0 resumed from its checkpoints (K = %lld steps apart), against the\n"
              "walk of K steps without them\n",
              static_cast<long long>(utrapeze::kCheckpointInterval));
  std::printf("%-24s %14s %14s\n", "call", "us per call", "/ K-step walk");
  const Timing &yardstick = *r.checkpoints.front().timing;
  for (const CheckpointRow &row : r.checkpoints) {
    const Timing &t = *row.timing;
    if (!t.ran() || !yardstick.ran()) {
      continue;
    }
    std::printf("%-24s %14.3f %14.2f\n", row.call.name, t.best_ns / 1e3,
                t.best_ns / yardstick.best_ns);
    rows.emplace_back("checkpoints", row.call.name, row.call.q, t.best_ns, t.worst_ns)
        .field("to_yardstick", t.best_ns / yardstick.best_ns);
  }
  const Timing &without = *r.checkpoints.back().timing;
  const auto five =
      std::find_if(r.checkpoints.begin(), r.checkpoints.end(),
                   [](const CheckpointRow &row) { return row.call.resumed && row.call.q == 5.0; });
  if (without.ran() && five->timing->ran()) {
    std::printf("fnorm(5): the walk of 500 000 steps without the checkpoints takes %.0f times as "
                "long as FNORM(5)\n",
                without.best_ns / five->timing->best_ns);
  }
}

void print_late_tables(const Registered &r, std::vector<bench::Row> &rows) {
  // Each path's rows of one table, against the first of them.
  const auto print = [&rows](const char *table, const char *path,
                             const std::vector<LateRow> &cases) {
    if (cases.empty() || !cases.front().timing->ran()) {
      return;
    }
    const Timing &yardstick = *cases.front().timing;
    for (const LateRow &row : cases) {
      const Timing &t = *row.timing;
      if (!t.ran()) {
        continue;
      }
      std::printf("%-8s %-20s %12.3f %12.3f %7.1f%%\n", path, row.name, t.best_ns / 1e6,
                  t.best_ns / yardstick.best_ns, t.spread_percent());
      rows.emplace_back(table, row.name, row.q, t.best_ns, t.worst_ns)
          .field("path", path)
          .field("to_yardstick", t.best_ns / yardstick.best_ns);
    }
  };
  std::printf("\nWalks deep in the left tail, started late below -9.5, against fnorm(-9.5) on the "
              "same path\n");
  std::printf("%-8s %-20s %12s %12s %8s\n", "path", "q", "ms per call", "/ fnorm(-9.5)", "spread");
  for (const LateRows &path : r.late) {
    print("deep", path.path, path.deep);
  }
  std::printf("\nThe late walk of q = -20 (to 0) with two sums against the same walk with one\n");
  std::printf("%-8s %-20s %12s %12s %8s\n", "path", "walk", "ms per call", "/ one sum", "spread");
  for (const LateRows &path : r.late) {
    print("late", path.path, path.late);
  }
  std::printf("A fallback to the deeper start costs both late walks, two sums from -9.5 and from "
              "-13.\n");
}

// --curve: one call of the plain walk, of the add chain of q's steps and of
// every Path, for each q of curve_arguments().
int run_curve(int argc, char **argv, const Setup &setup) {
  Timings timings;
  struct Point {
    double q;
    const char *row;
    const Timing *timing;
  };
  std::vector<Point> points;
  for (const double q : bench::curve_arguments()) {
    const std::string at = "/" + label(q);
    points.push_back(
        {q, "plain", register_plain(timings, "curve/plain" + at, benchmark::kMicrosecond, q)});
    points.push_back(
        {q, "add chain",
         register_add_chain(timings, "curve/add chain" + at, bench::walk_of(q).steps)});
    for (const Path &path : setup.paths) {
      points.push_back({q, path.name,
                        register_path_call(timings, "curve/" + std::string(path.name) + at,
                                           benchmark::kMicrosecond, path, q)});
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&timings);
  benchmark::Shutdown();
  std::printf("\ncost of one call against q (ns, best of the repetitions; spread: slowest over "
              "fastest)\n");
  std::vector<bench::Row> rows;
  for (const Point &point : points) {
    if (point.timing->ran()) {
      rows.emplace_back("curve", point.row, point.q, point.timing->best_ns, point.timing->worst_ns);
    }
  }
  bench::print_rows(rows);
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  utrapeze::detect_cpu_walk_paths();
  Setup setup;
  const utrapeze::WalkPathList lanes = utrapeze::cpu_shipped_lane_paths();
  setup.lanes.assign(lanes.begin(), lanes.end());
  for (const WalkPath lane : setup.lanes) {
    setup.paths.push_back({utrapeze::walk_path_name(lane), lane});
  }
  setup.paths.push_back({"FNORM", std::nullopt});
  setup.fastest = oracles::under_mxcsr(kProbeMxcsr, utrapeze::preferred_walk_path);

  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--curve") {
      std::rotate(argv + i, argv + i + 1, argv + argc); // the rest goes to Google Benchmark
      return run_curve(argc - 1, argv, setup);
    }
  }
  Timings timings;
  Registered registered;
  register_calls(timings, setup, registered);
  if (!register_yardsticks(timings, setup, registered)) {
    return 1;
  }
  register_checkpoints(timings, setup, registered);
  register_late(timings, setup, registered);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&timings);
  benchmark::Shutdown();

  std::vector<bench::Row> rows;
  print_call_table(registered, setup);
  print_per_step_table(registered, setup, rows);
  print_checkpoint_table(registered, rows);
  print_late_tables(registered, rows);
  bench::print_rows(rows);
  return 0;
}
