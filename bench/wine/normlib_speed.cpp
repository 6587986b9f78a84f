// Whole-program speed of Normlib.dll's fnorm under Wine (or Windows), against
// the plain reference walk compiled into this host with the project's numeric
// flags. fnorm is bound at load time through the import library
// libNormlib.dll.a, the way a host that includes <normlib.h> binds it.
//
// For each q the two results must be bit-identical (exit status 1 if not).
// In the same alternating rounds it times every lane path of the walk that
// this CPU runs (the core's list), from 0 without the checkpoints (the core
// compiled into this host), a chain of as many dependent additions as the
// walk has steps and the densities of the walk alone per lane path, and
// prints each one's ns per step as a ratio to the plain walk, the add chain
// and the densities. fnorm for q > 0 resumes from the last checkpoint: there
// its steps are those from the checkpoint on, against the add chain and the
// densities of that stretch. Each timing is the best of several rounds; a
// round repeats the call until it has run for at least 0.2 s. The calls run
// under the probe programs' control words (floating_point/control_words.h:
// invalid operation, division by zero and overflow trap), restored before
// anything is printed.
//
//   normlib_speed.exe           full measurement
//   normlib_speed.exe --quick   one call of each per q, one round (smoke run)
//   normlib_speed.exe --curve   also the cost of one call for q from -40 to 40
//
// A second table times fnorm for q > 0, which resumes the walk from 0 from
// its checkpoints (one every 1024 steps), against the walk of 1024 steps
// without them: the core's fast walk compiled into this host, which also
// gives the walk to 5 without the checkpoints. A third sets fnorm for q below
// -9.5, whose walk starts late (deep_tail.h), against fnorm(-9.5), and the
// late walk with two sums against the same walk with one. The figures follow
// as machine-readable rows (rows.h).

#include <windows.h>

#include <normlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "bench/rows.h"
#include "bench/walk_parts.h"
#include "core/dispatch/cpu_features.h"
#include "core/dispatch/walk.h"
#include "oracles/reference_walk.h"
#include "oracles/walk_with.h"
#include "runtime/fp_control.h"

namespace {

using utrapeze::WalkPath;

// How a set of rows is timed: the best of `count` alternating rounds, each
// at least `minimum_seconds` long (0: one call).
struct Rounds {
  int count;
  double minimum_seconds;
};
constexpr Rounds kFullRounds{5, 0.2};
constexpr Rounds kQuickRounds{1, 0.0};
constexpr Rounds kCurveRounds{3, 0.03};

std::uint64_t bits_of(double x) {
  return std::bit_cast<std::uint64_t>(x);
}

// Out of line, so that both sides pay one call per evaluation.
[[gnu::noinline]] double reference_fnorm(double q) {
  return reference::fnorm(q);
}

double seconds_now() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// One timed call f(q) and its figures: the best and worst ns per call over
// the rounds, the last round's result and whether every round gave the
// first round's bits.
struct Timed {
  struct Round {
    double seconds;
    double result;
  };
  std::function<Round(std::uint64_t calls)> round;
  std::uint64_t calls = 1;
  double best_ns = INFINITY;
  double worst_ns = 0.0;
  double result = 0.0;
  bool steady = true;
};

// The loop is compiled for each f: a round costs its calls and two reads of
// the counter. The argument passes through an empty asm on every call and
// every result is consumed by one, so no call is hoisted or dropped.
template <class F> Timed timed(double q, F f) {
  Timed t;
  t.round = [q, f](std::uint64_t calls) {
    double result = 0.0;
    const double start = seconds_now();
    for (std::uint64_t i = 0; i < calls; ++i) {
      double argument = q;
      asm volatile("" : "+x"(argument));
      result = f(argument);
      asm volatile("" : : "x"(result));
    }
    return Timed::Round{seconds_now() - start, result};
  };
  return t;
}

// Number of calls that makes one round last at least the minimum time.
std::uint64_t calibrated_calls(const Timed &t, double minimum_seconds) {
  std::uint64_t calls = 1;
  for (;;) {
    const double seconds = t.round(calls).seconds;
    if (seconds >= minimum_seconds) {
      return calls;
    }
    const double scale = seconds > 0.0 ? 1.2 * minimum_seconds / seconds : 100.0;
    calls = std::max(
        calls + 1, static_cast<std::uint64_t>(static_cast<double>(calls) * std::min(scale, 100.0)));
  }
}

// Times every row: each calibrated, then the rounds of all rows alternate, so
// that a change of machine load touches them alike.
void measure(const std::vector<Timed *> &rows, Rounds rounds) {
  for (Timed *t : rows) {
    t->calls = calibrated_calls(*t, rounds.minimum_seconds);
  }
  for (int round = 0; round < rounds.count; ++round) {
    for (Timed *t : rows) {
      const Timed::Round r = t->round(t->calls);
      const double ns = 1e9 * r.seconds / static_cast<double>(t->calls);
      t->best_ns = std::min(t->best_ns, ns);
      t->worst_ns = std::max(t->worst_ns, ns);
      t->steady = t->steady && (round == 0 || bits_of(r.result) == bits_of(t->result));
      t->result = r.result;
    }
  }
}

double spread_percent(const Timed &t) {
  return 100.0 * (t.worst_ns / t.best_ns - 1.0);
}

// Whether every round of `t` gave `expected`; prints the mismatch if not.
bool check(const std::string &what, double q, const Timed &t, double expected) {
  if (t.steady && bits_of(t.result) == bits_of(expected)) {
    return true;
  }
  std::printf("  MISMATCH (%s, q = %g): expected %016llX, result %016llX%s\n", what.c_str(), q,
              static_cast<unsigned long long>(bits_of(expected)),
              static_cast<unsigned long long>(bits_of(t.result)),
              t.steady ? "" : ", rounds differ");
  return false;
}

// The probe programs' control words while it lives; the thread's own
// restored after.
class ProbeControlWords {
public:
  ProbeControlWords() : saved_(runtime::read_fp_state()) { runtime::reset_fp_control(); }
  ~ProbeControlWords() { runtime::load_fp_state(saved_); }
  ProbeControlWords(const ProbeControlWords &) = delete;
  ProbeControlWords &operator=(const ProbeControlWords &) = delete;

private:
  runtime::FpState saved_;
};

// What a row's result must be.
enum class Expect {
  kNothing,
  kPlainWalk, // the plain walk's bits: the table's first row
  kSteps,     // a sweep returns the steps of the walk it stands for
};

// One row of the table per step (or of the curve): its ns per step set
// against the plain walk and its yardsticks over the same steps.
struct StepRow {
  std::string label;
  std::int64_t steps;
  Timed timed;
  Expect expect = Expect::kNothing;
  const StepRow *add = nullptr;
  const StepRow *densities = nullptr;
  std::optional<WalkPath> path = std::nullopt; // the lane path a walk or densities row takes

  double ns_per_step() const { return timed.best_ns / static_cast<double>(steps); }
};

// The rows of one q: the plain walk, the add chain, every lane path's walk
// from 0 without the checkpoints and fnorm, whose yardsticks are those of the
// fastest path; with the densities, also the densities alone of every lane
// path and, for q > 0, the yardsticks of fnorm's stretch from the last
// checkpoint.
enum class RowSet { kCalls, kWithDensities };
void add_rows(std::deque<StepRow> &rows, const bench::WalkOf &walk, WalkPath fastest, RowSet set) {
  const double q = walk.q;
  const auto add_chain_of = [&](const char *label, std::int64_t steps) -> const StepRow & {
    return rows.emplace_back(StepRow{
        .label = label,
        .steps = steps,
        .timed = timed(q, [steps](double x) { return add_chain(x * 1e-6, steps); }),
    });
  };
  const auto densities_of = [&](const std::string &label, WalkPath path, double a, double b,
                                std::int64_t steps, const StepRow &add) -> const StepRow * {
    const DensitySweep sweep = density_sweep_of(path);
    if (sweep == nullptr) {
      return nullptr; // a path without a sweep of its own: no densities row
    }
    return &rows.emplace_back(StepRow{
        .label = label,
        .steps = steps,
        .timed = timed(q, [sweep, a, b](double) { return static_cast<double>(sweep(a, b)); }),
        .expect = Expect::kSteps,
        .add = &add,
        .path = path,
    });
  };

  rows.push_back({.label = "plain",
                  .steps = walk.steps,
                  .timed = timed(q, reference_fnorm),
                  .expect = Expect::kPlainWalk});
  const StepRow &chain = add_chain_of("add chain", walk.steps);
  const utrapeze::WalkPathList lanes = utrapeze::cpu_shipped_lane_paths();
  const StepRow *densities[utrapeze::kWalkPathCount] = {};
  if (set == RowSet::kWithDensities) {
    for (const WalkPath path : lanes) {
      densities[static_cast<int>(path)] =
          densities_of(std::string("dens ") + utrapeze::walk_path_name(path), path, walk.from,
                       walk.to, walk.steps, chain);
    }
  }
  for (const WalkPath path : lanes) {
    rows.push_back({.label = utrapeze::walk_path_name(path),
                    .steps = walk.steps,
                    .timed = timed(q, [path](double x) { return utrapeze::fnorm_with(path, x); }),
                    .expect = Expect::kPlainWalk,
                    .add = &chain,
                    .densities = densities[static_cast<int>(path)],
                    .path = path});
  }
  const StepRow *fnorm_add = &chain;
  const StepRow *fnorm_densities = densities[static_cast<int>(fastest)];
  if (set == RowSet::kWithDensities && q > 0.0) {
    fnorm_add = &add_chain_of("add resumed", walk.fnorm_steps);
    fnorm_densities =
        densities_of("dens resumed", fastest, walk.fnorm_from, q, walk.fnorm_steps, *fnorm_add);
  }
  rows.push_back({.label = "fnorm",
                  .steps = walk.fnorm_steps,
                  .timed = timed(q, fnorm),
                  .expect = Expect::kPlainWalk,
                  .add = fnorm_add,
                  .densities = fnorm_densities});
}

std::vector<Timed *> timed_of(std::deque<StepRow> &rows) {
  std::vector<Timed *> timed;
  for (StepRow &row : rows) {
    timed.push_back(&row.timed);
  }
  return timed;
}

bool check_rows(const std::deque<StepRow> &rows, double q) {
  bool identical = true;
  for (const StepRow &row : rows) {
    if (row.expect == Expect::kPlainWalk) {
      identical = check(row.label, q, row.timed, rows.front().timed.result) && identical;
    } else if (row.expect == Expect::kSteps) {
      identical = check(row.label, q, row.timed, static_cast<double>(row.steps)) && identical;
    }
  }
  return identical;
}

void print_per_step_rows(const std::deque<StepRow> &rows, double q,
                         std::vector<bench::Row> &lines) {
  const StepRow &plain = rows.front();
  for (const StepRow &row : rows) {
    const double ns = row.ns_per_step();
    std::printf("%8g %-12s %9lld %14.0f %10.3f %7.1f%%", q, row.label.c_str(),
                static_cast<long long>(row.steps), row.timed.best_ns, ns,
                spread_percent(row.timed));
    bench::Row &line =
        lines.emplace_back("ratio", row.label, q, row.timed.best_ns, row.timed.worst_ns);
    line.field("steps", static_cast<double>(row.steps)).field("ns_per_step", ns);
    if (row.path) {
      line.field("path", utrapeze::walk_path_name(*row.path));
    }
    const auto ratio = [&](const char *key, const StepRow *yardstick) {
      if (yardstick == nullptr || !(yardstick->ns_per_step() > 0.0)) {
        std::printf(" %8s", "-");
        return;
      }
      std::printf(" %8.2f", ns / yardstick->ns_per_step());
      line.field(key, ns / yardstick->ns_per_step());
    };
    ratio("to_plain", &row == &plain ? nullptr : &plain);
    ratio("to_add", row.add);
    ratio("to_dens", row.densities);
    std::printf("\n");
  }
}

// The yardstick first: the walk of 1024 steps from 0 without the checkpoints.
bool checkpoint_table(Rounds rounds, std::vector<bench::Row> &lines) {
  struct Row {
    bench::CheckpointCase call;
    Timed timed;
  };
  std::vector<Row> rows;
  {
    const ProbeControlWords probe;
    const WalkPath fastest = utrapeze::preferred_walk_path();
    for (const bench::CheckpointCase &c : bench::checkpoint_cases()) {
      rows.push_back({c, c.resumed ? timed(c.q, fnorm) : timed(c.q, [fastest](double x) {
                        return utrapeze::fnorm_with(fastest, x);
                      })});
    }
    std::vector<Timed *> all;
    for (Row &row : rows) {
      all.push_back(&row.timed);
    }
    measure(all, rounds);
  }
  std::printf("\nfnorm resumed from the checkpoints against the walk of 1024 steps without them\n");
  std::printf("%-24s %10s %14s %14s %14s\n", "call", "q", "ns per call", "/ 1024 steps",
              "rounds spread");
  bool identical = true;
  const Timed &yardstick = rows.front().timed;
  for (const Row &row : rows) {
    const double ratio = row.timed.best_ns / yardstick.best_ns;
    std::printf("%-24s %10g %14.0f %14.2f %13.1f%%\n", row.call.host_name, row.call.q,
                row.timed.best_ns, ratio, spread_percent(row.timed));
    lines
        .emplace_back("checkpoints", row.call.name, row.call.q, row.timed.best_ns,
                      row.timed.worst_ns)
        .field("to_yardstick", ratio);
    // Beyond the density's zero bound every trapezoid is +0 (and from 2^37 on
    // the plain walk's abscissa stops moving): a walk to a larger q gives the
    // walk to 40.
    identical = check(row.call.host_name, row.call.q, row.timed,
                      reference_fnorm(std::min(row.call.q, 40.0))) &&
                identical;
  }
  const auto five = std::find_if(rows.begin(), rows.end(), [](const Row &row) {
    return row.call.resumed && row.call.q == 5.0;
  });
  std::printf("fnorm(5): the walk of 500 000 steps without the checkpoints takes %.0f times as "
              "long\n",
              rows.back().timed.best_ns / five->timed.best_ns);
  return identical;
}

// fnorm for q below -9.5, which starts late (deep_tail.h), against
// fnorm(-9.5), which walks from q itself: Normlib's, then each lane path's
// (the core compiled into this host); and the late walk with two sums
// against the same walk with one, per lane path. Every fnorm result must be
// the plain walk's (the core's plain scalar path in this host), every late
// walk's that of the same walk with one sum.
bool deep_tail_table(Rounds rounds, std::vector<bench::Row> &lines) {
  struct Row {
    std::string label;
    const char *name; // of the machine-readable row
    const char *path; // Normlib's fnorm or a lane path
    double q;
    Timed timed;
    std::optional<double> expected; // none: the group's first row's result
  };
  // Groups of rows, each set against its first row.
  std::vector<std::vector<Row>> groups;
  std::vector<bench::DeepCase> deep = bench::deep_cases();
  std::vector<double> plain_walk;
  for (const bench::DeepCase &c : deep) {
    plain_walk.push_back(utrapeze::fnorm_with(WalkPath::kPlainScalar, c.q));
  }
  {
    const ProbeControlWords probe;
    std::vector<Row> &normlib = groups.emplace_back();
    for (std::size_t i = 0; i < deep.size(); ++i) {
      normlib.push_back({.label = deep[i].host_name,
                         .name = deep[i].name,
                         .path = "fnorm",
                         .q = deep[i].q,
                         .timed = timed(deep[i].q, fnorm),
                         .expected = plain_walk[i]});
    }
    for (const WalkPath path : utrapeze::cpu_shipped_lane_paths()) {
      const char *name = utrapeze::walk_path_name(path);
      std::vector<Row> &walks = groups.emplace_back();
      for (std::size_t i = 0; i < deep.size(); ++i) {
        walks.push_back(
            {.label = std::string(name) + " fnorm",
             .name = deep[i].name,
             .path = name,
             .q = deep[i].q,
             .timed = timed(deep[i].q, [path](double x) { return utrapeze::fnorm_with(path, x); }),
             .expected = plain_walk[i]});
      }
      std::vector<Row> &late = groups.emplace_back();
      for (const bench::LateWalkCase &c : bench::late_walk_cases()) {
        late.push_back(
            {.label = std::string(name) + " " + c.host_name,
             .name = c.name,
             .path = name,
             .q = bench::kLateWalkArgument,
             .timed = timed(0.0, [path, c](double) { return bench::late_walk(path, c); }),
             .expected = std::nullopt});
      }
    }
    std::vector<Timed *> all;
    for (std::vector<Row> &group : groups) {
      for (Row &row : group) {
        all.push_back(&row.timed);
      }
    }
    measure(all, rounds);
  }
  std::printf("\nfnorm below -9.5, started late, against fnorm(-9.5) (Normlib's, then each lane "
              "path's);\nthe late walk of q = -20 with two sums against one, from -9.5 and "
              "from -13\n");
  std::printf("%-24s %10s %14s %14s %14s\n", "call", "q", "ns per call", "/ yardstick",
              "rounds spread");
  const double below_first = deep[1].q;
  bool identical = true;
  for (const std::vector<Row> &group : groups) {
    const Row &yardstick = group.front();
    const bool late = !yardstick.expected;
    for (const Row &row : group) {
      char q[32];
      std::snprintf(q, sizeof q, row.q == below_first ? "-9.5-ulp" : "%g", row.q);
      const double ratio = row.timed.best_ns / yardstick.timed.best_ns;
      std::printf("%-24s %10s %14.0f %14.3f %13.1f%%\n", row.label.c_str(), q, row.timed.best_ns,
                  ratio, spread_percent(row.timed));
      lines
          .emplace_back(late ? "late" : "deep", row.name, row.q, row.timed.best_ns,
                        row.timed.worst_ns)
          .field("path", row.path)
          .field("to_yardstick", ratio);
      identical =
          check(row.label, row.q, row.timed, row.expected.value_or(yardstick.timed.result)) &&
          identical;
    }
  }
  std::printf("yardstick: the first row of each group; a fallback to the deeper start costs both "
              "late walks with two sums\n");
  return identical;
}

// --curve: one call of the plain walk, the add chain of q's steps, every
// lane path walking from 0 without the checkpoints and fnorm, for q from -40
// to 40, as rows of the table "curve" (scripts/performance.py plots them).
bool curve(std::vector<bench::Row> &lines) {
  std::printf("\ncost of one call against q (ns, best of %d rounds; spread: slowest over "
              "fastest)\n",
              kCurveRounds.count);
  bool identical = true;
  for (const double q : bench::curve_arguments()) {
    std::deque<StepRow> rows;
    {
      const ProbeControlWords probe;
      add_rows(rows, bench::walk_of(q), utrapeze::preferred_walk_path(), RowSet::kCalls);
      measure(timed_of(rows), kCurveRounds);
    }
    identical = check_rows(rows, q) && identical;
    for (const StepRow &row : rows) {
      lines.emplace_back("curve", row.label, q, row.timed.best_ns, row.timed.worst_ns);
    }
  }
  return identical;
}

} // namespace

int main(int argc, char **argv) {
  bool quick = false;
  bool with_curve = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else if (std::strcmp(argv[i], "--curve") == 0) {
      with_curve = true;
    } else {
      std::fprintf(stderr, "usage: normlib_speed [--quick] [--curve]\n");
      return 2;
    }
  }
  utrapeze::detect_cpu_walk_paths();
  const Rounds rounds = quick ? kQuickRounds : kFullRounds;

  std::printf(
      "fnorm of Normlib.dll (bound at load time) against the reference walk in this host\n");
  std::printf("control words x87 %04X MXCSR %04X; ", floating_point::kProbeX87ControlWord,
              floating_point::kProbeMxcsr);
  if (quick) {
    std::printf("smoke run: one call per row, one round\n");
  } else {
    std::printf("best of %d rounds, each at least %g s\n", rounds.count, rounds.minimum_seconds);
  }
  std::printf("per step: each row against the plain walk, a chain of dependent additions and the "
              "densities alone\n");
  std::printf("%8s %-12s %9s %14s %10s %8s %8s %8s %8s\n", "q", "row", "steps", "ns per call",
              "ns/step", "spread", "/ plain", "/ add", "/ dens");

  bool identical = true;
  std::vector<bench::Row> lines;
  for (const double q : bench::kRatioArguments) {
    std::deque<StepRow> rows;
    {
      const ProbeControlWords probe;
      add_rows(rows, bench::walk_of(q), utrapeze::preferred_walk_path(), RowSet::kWithDensities);
      measure(timed_of(rows), rounds);
    }
    identical = check_rows(rows, q) && identical;
    print_per_step_rows(rows, q, lines);
  }
  std::printf("spread: slowest round over fastest; fnorm for q > 0 resumes from the last "
              "checkpoint, so its steps, add chain and densities are those from there on\n");

  identical = checkpoint_table(rounds, lines) && identical;
  identical = deep_tail_table(rounds, lines) && identical;
  if (with_curve) {
    identical = curve(lines) && identical;
  }
  bench::print_rows(lines);
  return identical ? 0 : 1;
}
