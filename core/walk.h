#pragma once
// The trapezoid walk of the integration, apart from its entry checks: from the
// abscissa x, whose density fx the caller has already evaluated, up to b with
// the step eps. Every path returns the sum that the plain walk (one step of
// x + eps after the other, the last step shortened to end on b, the
// trapezoids added in walk order) gives, bit for bit, under round to nearest.
// The plain scalar path does so whatever the exception masks, flush-to-zero
// and denormals-are-zero are. Under a directed rounding mode results can differ:
// the closed-form skip over the +0 densities below -kZeroDensityBound counts
// steps rounded to nearest, and rounding toward +infinity makes the density
// beyond kZeroDensityBound the smallest subnormal instead of +0.

#include <cstdint>

#include "core/sum_pair.h"

namespace utrapeze {

// The integration step: the module's EPSILON and the step of every walk.
inline constexpr double kIntegrationStep = 1e-05;

enum class WalkPath {
  kPlainScalar, // one step after the other, no early end: any exception masks
  kSse2,        // densities two at a time, ending once the sum has settled
  kAvx2,        // densities four at a time; only on CPUs and systems with AVX2
  kAvx512,      // densities eight at a time; only with AVX-512F and the ZMM state saved
};
inline constexpr int kWalkPathCount = 4;

// The paths' names, as the tests and benchmarks print them.
inline constexpr const char *kWalkPathNames[kWalkPathCount] = {"plain", "sse2", "avx2", "avx512"};
constexpr const char *walk_path_name(WalkPath path) {
  return kWalkPathNames[static_cast<int>(path)];
}

// A set of paths in the order of WalkPath: the plain walk first, the
// fastest last.
struct WalkPathList {
  WalkPath paths[kWalkPathCount];
  int count;
  const WalkPath *begin() const { return paths; }
  const WalkPath *end() const { return paths + count; }
  WalkPath fastest() const { return paths[count - 1]; }
};

// Finds the paths that this CPU and system run and keeps the answer for the
// functions below, so that no walk writes it. Each image calls it once at
// load or start-up, before its first walk (Normlib at process attach,
// Quadprobe in its entry point, the test and benchmark programs in main or
// through their first use). Where it has not run, each query detects afresh.
void detect_cpu_walk_paths();

// The paths this CPU and system run: every path that needs no more than
// SSE2, and the wider ones their CPU features allow.
WalkPathList cpu_walk_paths();
// The same without the plain walk: the lane paths this CPU and system run.
WalkPathList cpu_lane_paths();
bool cpu_runs(WalkPath path);

// Requires x < b, neither NaN, fx = density(x), eps = the integration step;
// surface: the sum the walk has reached at x (0 for a walk that starts at x).
// Takes the path of the walk choice (below): unless it is fixed, the one
// the CPU and the thread's MXCSR allow.
double walk(double x, double fx, double surface, double b, double eps);

// The same on a given path.
double walk_with(WalkPath path, double x, double fx, double surface, double b, double eps);

// The walk from 0 up to b with the step kIntegrationStep, resumed from the
// last of its checkpoints (walk_checkpoints.h) at or below b. Requires b > 0,
// not NaN, and checkpoints_apply(); it takes the path of the walk choice,
// the _with form the one given.
double walk_up_from_zero(double b);
double walk_up_from_zero_with(WalkPath path, double b);

// Whether the checkpoints hold what the plain walk computes under the
// thread's current MXCSR.
bool checkpoints_apply();

// The walk that walk() and walk_up_from_zero() take, and whether
// TRAPEZE_NORMALE resumes a walk from 0 from the checkpoints. Unless it is
// fixed, the path is preferred_walk_path() and the checkpoints are used
// where they apply. Tests and benchmarks fix it to run FNORM and
// TRAPEZE_NORMALE themselves on one path (the tests' walk_with.h); the
// shipped programs never do. One setting for the whole process, read by
// every walk: fix it only while no other thread walks.
struct WalkChoice {
  bool fixed = false;
  WalkPath path = WalkPath::kPlainScalar;
  bool checkpoints = true;
};
WalkChoice walk_choice();
void set_walk_choice(const WalkChoice &choice);

// Whether TRAPEZE_NORMALE resumes its walk from 0 from the checkpoints:
// where they apply, unless the walk is fixed without them.
bool use_checkpoints();

// The path walk() takes on this CPU under the thread's current MXCSR, unless
// the walk choice is fixed: the fastest of cpu_walk_paths(), or the plain
// walk.
WalkPath preferred_walk_path();

// The steps themselves, for an x above -kZeroDensityBound - eps. Every path
// stops once x reaches kZeroDensityBound, from where on every trapezoid is +0.
double walk_steps_scalar(double x, double fx, double surface, double b, double eps);
double walk_steps_sse2(double x, double fx, double surface, double b, double eps);
double walk_steps_avx2(double x, double fx, double surface, double b, double eps);
double walk_steps_avx512(double x, double fx, double surface, double b, double eps);

// The densities of count finite abscissae x[i] into f[i], by the path's lane
// code, for the tests that compare them with the scalar density (plain: the
// scalar density). Requires cpu_runs(path) and the fast paths' MXCSR rule.
void lane_densities(WalkPath path, const double *x, double *f, std::int64_t count);
void lane_densities_sse2(const double *x, double *f, std::int64_t count);
void lane_densities_avx2(const double *x, double *f, std::int64_t count);
void lane_densities_avx512(const double *x, double *f, std::int64_t count);

// The same steps adding each trapezoid to both sums (deep_tail.h).
SumPair walk_steps_sse2(double x, double fx, SumPair surface, double b, double eps);
SumPair walk_steps_avx2(double x, double fx, SumPair surface, double b, double eps);
SumPair walk_steps_avx512(double x, double fx, SumPair surface, double b, double eps);

// A lane path's steps with one sum and with two.
struct LaneSteps {
  double (*one_sum)(double x, double fx, double surface, double b, double eps);
  SumPair (*two_sums)(double x, double fx, SumPair surface, double b, double eps);
};
// Requires a path other than kPlainScalar.
LaneSteps lane_steps(WalkPath path);

} // namespace utrapeze
