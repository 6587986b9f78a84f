#pragma once
// core/certified/: the certified steps of the paths whose operations have a
// fused multiply-add (this file, templates over the operations of
// core/lanes/lane_ops.h), their error budget (certified_budget.h) with its
// proofs (certified_proofs/), the double-double arithmetic of the anchors
// (double_double.h) and the settings the tests vary (certified_tuning.h).
//
// Certified steps: the walk's negative-x blocks without the serial chain of
// additions and, at most steps, without the exact exponential, giving the
// plain walk's sum bit for bit. The constants, the formulas and the error
// budget are in certified_budget.h; in short:
//
// - While the sum s stays in one binade [2^e, 2^(e+1)), fl(s + t) = s + u m
//   with u = 2^(e-52) and m = RN_int(t/u), unless t/u is a tie. A block's
//   steps therefore add the integer sum of their m to s's bit pattern,
//   provided no m is a tie and the sum of m keeps s below 2^(e+1).
// - m is decided by an approximation w of t/u with |t/u - w| <= kDelta * W:
//   where every |w - m| of a group of kGroupSteps steps is below
//   kHalfLessMargin - kDelta * W, every t/u of the group rounds to that m
//   and none is a tie. The bound holds step by step, so in a group that
//   fails the test each lane of its vectors (U consecutive steps) whose |w -
//   m| are all below the threshold keeps its m, and only the lanes that
//   reach it take the exact densities (density_lanes.h, the scalar density's
//   bits) and exact trapezoids, whose m are exact; at a tie among them, or at
//   the group whose m would take the sum out of its binade, the groups before
//   it are added and the path's exact walk takes the rest of the block.
// - What holds only inside the budget's setting is left to the exact walk:
//   the first kExactStartSteps steps, abscissae beyond kFarthestAbscissa or
//   nearer 0 than kNearestAbscissa, the ends of runs that do not fill a
//   block, every step outside a run (binade crossings of x, the shortened
//   last step), and the two sums of a late start
//   while they lie in different binades (both in one binade share u and so
//   every m: the block adds the same sum of m to each).
//
// Exceptions: every value computed is a finite normal number or zero (|x| in
// the certified range, densities above 1e-20, W at most kLargestW, C a normal
// power-of-two multiple of eps / 2), the rounding to integers suppresses
// precision, conversions to integers see values below 2^53, and the
// comparisons are quiet and see no NaN: no invalid, zero-divide, overflow,
// underflow or denormal-operand flag, only precision, which the plain walk
// raises too.
//
// Templates over the instruction set's operations type (CertifiedOps in
// core/lanes/lane_ops.h), which gives the few instructions that differ: the
// fused multiply-add (only in the approximation), the rounding to the
// nearest integer (ties to even, precision suppressed) and the largest
// deviation of a group with its test; the path's functions are
// walk_steps_certified and lane_densities at the end.

#include <bit>
#include <cstdint>
#include <utility>

#include "core/certified/certified_budget.h"
#include "core/certified/certified_tuning.h"
#include "core/certified/double_double.h"
#include "core/lanes/walk_lanes.h"
#include "core/scalar/binade.h"
#include "core/scalar/constant_run.h"
#include "core/scalar/density.h"
#include "core/scalar/integration_step.h"
#include "core/scalar/walk_counts.h"
#include "core/scalar/walk_step.h"

namespace utrapeze::lanes {

// Vectors wider than 16 bytes by value between the lane functions (see
// density_lanes.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// The certified steps' own names, apart from the lane code's.
namespace certified_steps {

using namespace certified;

// The deviations of U vectors merged as a tree (about log2 U merges deep).
template <class Ops, int U>
[[gnu::always_inline]] inline typename Ops::Deviations deviations_of(const LaneVector<Ops> *d) {
  static_assert(U >= 1, "one vector or more");
  if constexpr (U == 1) {
    return typename Ops::Deviations(d[0]);
  } else {
    typename Ops::Deviations both = deviations_of<Ops, U / 2>(d);
    both.merge(deviations_of<Ops, U - U / 2>(d + U / 2));
    return both;
  }
}

// A group's steps lie strided across its U vectors: lane l of vector v
// holds step U*l + v + 1 (steps counted from 1 after the group's start), so
// a step's predecessor is the same lane of the vector before, and for
// vector 0 the vector U - 1 moved up by one lane with the step before the
// group in lane 0 (shift_in, walk_lanes.h: one shuffle a group).
template <class Ops, int... Lanes>
[[gnu::always_inline]] inline LaneVector<Ops>
strided_first_steps(std::integer_sequence<int, Lanes...>) {
  return Ops::Width::of((1 + Ops::kVectors * Lanes)...);
}

// The lane indices k*N + lane, at most `top`, and 1 where they lie in 1 ..
// top (else 0): the abscissae of a lane's U steps and where their
// trapezoids end (failing_lanes_m below).
template <class Ops, int... Lanes>
[[gnu::always_inline]] inline LaneVector<Ops> lane_indices(int from, int top,
                                                           std::integer_sequence<int, Lanes...>) {
  return LaneVector<Ops>{static_cast<double>(from + Lanes < top ? from + Lanes : top)...};
}
template <class Ops, int... Lanes>
[[gnu::always_inline]] inline LaneVector<Ops> trapezoid_ends(int from, int top,
                                                             std::integer_sequence<int, Lanes...>) {
  return LaneVector<Ops>{(from + Lanes >= 1 && from + Lanes <= top ? 1.0 : 0.0)...};
}

// Sums the certified steps can add to: normal, positive, and far enough
// from the bottom of the range that 1/u is a normal double.
inline constexpr double kSmallestSum = 0x1p-900;

inline int exponent_field(double s) {
  return static_cast<int>(std::bit_cast<std::uint64_t>(s) >> 52);
}

// The sums a block adds to: one, or the two of a late start (sum_pair.h).
// Two sums in one binade share u, so every step's m is the same for both,
// and each adds the block's sum of m to its own pattern while it stays in
// that binade. The block's u is the upper sum's.
inline bool certified_sums(double s) {
  return !less(s, kSmallestSum);
}
inline bool certified_sums(SumPair s) {
  return certified_sums(s.low()) && exponent_field(s.low()) == exponent_field(s.high());
}
inline double upper_sum(double s) {
  return s;
}
inline double upper_sum(SumPair s) {
  return s.high();
}
// Whether adding the integer sum_of_m to s's pattern keeps s below the top
// of its binade: sig(s) + sum_of_m <= 2^53 - 1.
inline bool room_for(double s, double sum_of_m) {
  const std::uint64_t significand =
      (std::bit_cast<std::uint64_t>(s) & binade::kFractionMask) | binade::kHiddenBit;
  return sum_of_m <= static_cast<double>((std::uint64_t{1} << 53) - 1 - significand);
}
inline bool room_for(SumPair s, double sum_of_m) {
  return room_for(s.low(), sum_of_m) && room_for(s.high(), sum_of_m);
}
inline double plus_ulps(double s, std::uint64_t m) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(s) + m);
}
inline SumPair plus_ulps(SumPair s, std::uint64_t m) {
  return {SumLanes{plus_ulps(s.low(), m), plus_ulps(s.high(), m)}};
}
inline bool nonnegative(double s) {
  return s >= 0.0;
}
inline bool nonnegative(SumPair s) {
  return s.low() >= 0.0 && s.high() >= 0.0;
}

// exp(-x_A^2 / 2) F RN(eps / 2) at the anchors of one run's blocks, in
// double-double, by the Gaussian chain (certified_budget.h). The two
// products by the density's factor F and by RN(eps / 2) are taken once, at
// the chain's start: each block's anchor then needs only the correction for
// its rounded square. RunAnchors (below) takes its first blocks and runs
// the chain on in lanes.
struct GaussianChain {
  double anchor;
  double block_width; // H
  DoubleDouble scaled, ratio, ratio_of_ratios;

  void start(double first_anchor, double width) {
    anchor = first_anchor;
    block_width = width;
    const DoubleDouble square = two_product(anchor, anchor);
    scaled = (exp_double_double(square * -0.5) * kDensityFactor) * (kIntegrationStep * 0.5);
    const DoubleDouble cross = two_product(anchor, width);
    const DoubleDouble width_square = two_product(width, width);
    ratio = exp_double_double(negated(cross) + width_square * -0.5);
    ratio_of_ratios = exp_double_double(negated(width_square));
  }
  void next() {
    scaled = scaled * ratio;
    ratio = ratio * ratio_of_ratios;
    anchor = anchor + block_width; // exact: an abscissa of the run
  }
};

// A block's anchor before the sum's binade is known: A F RN(eps / 2) in
// double-double and h_A / 2. The walk takes it a block ahead (RunAnchors,
// below), and scales it by 1/u at the block's start (block_anchor).
struct AnchorValue {
  DoubleDouble density;
  double quarter_square; // h_A / 2
};

// Double-double in lanes: each lane the scalar operations of
// double_double.h in the same order (so their bounds hold lane by lane),
// the products' exact errors by the operations' fused multiply-add.
template <class Ops> struct LanePair { LaneVector<Ops> high, low; };

template <class Ops>
[[gnu::always_inline]] inline LanePair<Ops> fast_two_sum(const LaneVector<Ops> &a,
                                                         const LaneVector<Ops> &b) {
  const LaneVector<Ops> s = a + b;
  return {s, b - (s - a)};
}

template <class Ops>
[[gnu::always_inline]] inline LanePair<Ops> operator*(const LanePair<Ops> &a,
                                                      const LanePair<Ops> &b) {
  const LaneVector<Ops> p = a.high * b.high;
  LaneVector<Ops> error = -p;
  Ops::multiply_add(error, a.high, b.high); // exact: a.high * b.high - p
  return fast_two_sum<Ops>(p, error + (a.high * b.low + a.low * b.high));
}

// The anchors of one run's blocks, block after block, as kLanes<Ops>
// interleaved Gaussian chains (certified_budget.h): lane l holds the blocks
// l, l + K, l + 2K, ... (K = kLanes<Ops>), a chain of blocks K H wide, so
// that one lane product advances K blocks. Started from the run's chain
// (GaussianChain): its first K blocks' G_l and Q_l, R_0 = Q_0 ... Q_(K-1)
// (K - 1 products), c^K (log2 K squarings), R_l = R_(l-1) c^K, and c^(K^2)
// (log2 K squarings of c^K); then G_(l+K) = G_l R_l and R_(l+K) = R_l
// c^(K^2), and the anchors K H apart (exact: abscissae of the run, or
// beyond its end for blocks no walk reaches). Each block's value A F RN(eps /
// 2) is G + G e_A / 2, as Gh + RN(Gl + RN(Gh e_A / 2)) in one fast two-sum:
// |e_A / 2| < 2^-47 keeps the sum far below Gh, and correction.g bounds the
// roundings and the omitted Gl e_A / 2. The values of K blocks are computed
// together, K blocks before the last of them is used.
template <class Ops> class RunAnchors {
public:
  void start(double first_anchor, double width) {
    constexpr int K = kLanes<Ops>;
    GaussianChain chain;
    chain.start(first_anchor, width);
    DoubleDouble ratios[K], ratio_of_ratios = chain.ratio_of_ratios;
    for (int l = 0; l < K; ++l) {
      if (l > 0) {
        chain.next();
      }
      anchor_[l] = chain.anchor;
      scaled_.high[l] = chain.scaled.high;
      scaled_.low[l] = chain.scaled.low;
      ratios[l] = chain.ratio;
    }
    DoubleDouble ratio = ratios[0]; // R_0
    for (int l = 1; l < K; ++l) {
      ratio = ratio * ratios[l];
    }
    DoubleDouble lanes_ratio = ratio_of_ratios; // c^K
    for (int n = 1; n < K; n *= 2) {
      lanes_ratio = lanes_ratio * lanes_ratio;
    }
    for (int l = 0; l < K; ++l) {
      if (l > 0) {
        ratio = ratio * lanes_ratio;
      }
      ratio_.high[l] = ratio.high;
      ratio_.low[l] = ratio.low;
    }
    for (int n = 1; n < K; n *= 2) {
      lanes_ratio = lanes_ratio * lanes_ratio; // c^(K^2) at the end
    }
    ratio_of_ratios_ = {LaneVector<Ops>{} + lanes_ratio.high, LaneVector<Ops>{} + lanes_ratio.low};
    lanes_width_ = LaneVector<Ops>{} + static_cast<double>(K) * width;
    block_ = 0;
  }

  // The next block's anchor value, from the run's first block on.
  AnchorValue next() {
    constexpr int K = kLanes<Ops>;
    const int l = block_ % K;
    if (l == 0) {
      if (block_ > 0) {
        scaled_ = scaled_ * ratio_;
        ratio_ = ratio_ * ratio_of_ratios_;
        anchor_ += lanes_width_;
      }
      const LaneVector<Ops> square = anchor_ * anchor_;
      LaneVector<Ops> square_error = -square;
      Ops::multiply_add(square_error, anchor_, anchor_); // exact: x_A^2 - RN(x_A^2)
      const LaneVector<Ops> correction = (0.5 * scaled_.high) * square_error;
      const LanePair<Ops> value = fast_two_sum<Ops>(scaled_.high, scaled_.low + correction);
      high_ = value.high;
      low_ = value.low;
      quarter_square_ = square * 0.25;
    }
    ++block_;
    return {{high_[l], low_[l]}, quarter_square_[l]};
  }

  // The block last returned: its anchor x_A and its chain value G.
  double anchor() const { return anchor_[(block_ - 1) % kLanes<Ops>]; }
  DoubleDouble scaled() const {
    const int l = (block_ - 1) % kLanes<Ops>;
    return {scaled_.high[l], scaled_.low[l]};
  }

private:
  LaneVector<Ops> anchor_, lanes_width_;
  LanePair<Ops> scaled_, ratio_, ratio_of_ratios_;
  LaneVector<Ops> high_, low_, quarter_square_; // the values of K blocks
  int block_;
};

// What a block's approximation needs, from its anchor and the sum's binade.
template <class Ops> struct BlockAnchor {
  // 2 Ah, Ah, Al (in units of u, times eps / 2), h_A / 2
  LaneVector<Ops> twice_high, high, low, quarter_square;
  double threshold;
  double largest_w; // W
};

// (Ah, Al) = A F C with C = RN(eps / 2) * 1/u: the anchor's pair, which holds
// the product by RN(eps / 2), times 1/u, a power of two, so exact: every part
// lies far above the subnormal range (the densities exceed 1e-20 and eps / 2
// is 5e-6).
template <class Ops>
[[gnu::always_inline]] inline BlockAnchor<Ops> block_anchor(const AnchorValue &value,
                                                            double inverse_ulp) {
  using D = LaneVector<Ops>;
  const double high = value.density.high * inverse_ulp;
  const double low = value.density.low * inverse_ulp;
  const double largest_w = (2.0 * high) * kLargestWFactor;
  return {D{} + 2.0 * high,
          D{} + high,
          D{} + low,
          D{} + value.quarter_square,
          kHalfLessMargin - kDelta * largest_w,
          largest_w};
}

// The coefficients of the polynomial of y / 2 (below): the budget's times
// powers of two, exactly.
inline constexpr double kHalfC2 = 2.0 * kExpm1C2;
inline constexpr double kHalfC3 = 4.0 * kExpm1C3;
inline constexpr double kHalfC4 = 8.0 * kExpm1C4;
inline constexpr double kHalfC5 = 16.0 * kExpm1C5;
inline constexpr double kHalfC6 = 32.0 * kExpm1C6;

// The approximation v ~ density(x) * C of U vectors, operation by
// operation across them, from the halved abscissae x / 2.
//
// It computes the budget's operations (certified_budget.h, per step) on
// values scaled by powers of two: x / 2, q / 4 = RN((x / 2)^2), y / 2 =
// h_A / 2 - q / 4, y2 / 4, 2 l, 8 h, 2 p, P / 2, with the coefficients
// kHalfC* and 2 Ah in g = fma(2 Ah, P / 2, Al). Scaling by a power of two
// commutes with every rounding while no value is subnormal (|x| >=
// 2^-8, y is 0 or at least an ulp of q, and y2 / 4 at least 2^-120), so
// each value is the budget's times its power of two, bit for bit, and g and
// v are the budget's: the same fmas and roundings, proved there, with y / 2
// exact as y is (Sterbenz) and its subtraction an addition in place of a
// fused multiply-add. The polynomial in Estrin's order: the same four fmas
// as Horner's, in a chain of three instead of four, after y * y.
template <class Ops, int U>
[[gnu::always_inline]] inline void approximate_densities(const LaneVector<Ops> *half_x,
                                                         const BlockAnchor<Ops> &a,
                                                         LaneVector<Ops> *v) {
  using D = LaneVector<Ops>;
  D y[U], y2[U], low[U], high[U], p[U]; // y / 2, y2 / 4, 2 l, 8 h, 2 p
#pragma GCC unroll 16
  for (int u = 0; u < U; ++u) {
    y[u] = a.quarter_square - half_x[u] * half_x[u];
  }
#pragma GCC unroll 16
  for (int u = 0; u < U; ++u) {
    y2[u] = y[u] * y[u];
    low[u] = D{} + kHalfC2;
    Ops::multiply_add(low[u], y[u], D{} + kHalfC3);
    high[u] = D{} + kHalfC4;
    Ops::multiply_add(high[u], y[u], D{} + kHalfC5);
  }
#pragma GCC unroll 16
  for (int u = 0; u < U; ++u) {
    Ops::multiply_add(high[u], y2[u], D{} + kHalfC6);
  }
#pragma GCC unroll 16
  for (int u = 0; u < U; ++u) {
    p[u] = low[u];
    Ops::multiply_add(p[u], y2[u], high[u]);
  }
#pragma GCC unroll 16
  for (int u = 0; u < U; ++u) {
    D product = y[u];
    Ops::multiply_add(product, y2[u], p[u]); // P / 2
    p[u] = product;
  }
#pragma GCC unroll 16
  for (int u = 0; u < U; ++u) {
    D scaled = a.low;
    Ops::multiply_add(scaled, a.twice_high, p[u]);
    v[u] = a.high + scaled;
  }
}

// The approximation of `Part` vectors whose halved abscissae are first +
// offsets[u].
template <class Ops, int Part>
[[gnu::always_inline]] inline void approximate_part(const LaneVector<Ops> &first,
                                                    const LaneVector<Ops> *offsets,
                                                    const BlockAnchor<Ops> &a, LaneVector<Ops> *v) {
  LaneVector<Ops> half_x[Part];
#pragma GCC unroll 16
  for (int u = 0; u < Part; ++u) {
    half_x[u] = first + offsets[u];
  }
  approximate_densities<Ops, Part>(half_x, a, v);
}

// Where a block stands: its steps' abscissae, the approximation at the step
// before the next group, and the exact density there when known.
struct BlockPosition {
  double x; // abscissa before the next group
  bool exact_known;
  double exact; // density(x) where exact_known
};

// The vector's upper `Half` lanes moved down onto its lower ones (its lower
// lanes, up; only the lower ones are read).
template <class Ops, int Half, int... Lanes>
[[gnu::always_inline]] inline LaneVector<Ops> folded(const LaneVector<Ops> &m,
                                                     std::integer_sequence<int, Lanes...>) {
  return __builtin_shufflevector(m, m, ((Lanes + Half) % kLanes<Ops>)...);
}

// The integer sum of a vector's lanes, exact in any order: integers whose
// total stays below 2^53. Halves added as a tree, from `Half` lanes down:
// log2(lanes) additions.
template <class Ops, int Half = kLanes<Ops> / 2>
[[gnu::always_inline]] inline double lane_total(LaneVector<Ops> m) {
  m += folded<Ops, Half>(m, typename Ops::Width::LaneIndices{});
  if constexpr (Half == 1) {
    return m[0];
  } else {
    return lane_total<Ops, Half / 2>(m);
  }
}

// A run's lane constants of its blocks' groups, in halved abscissae: vector
// 0's steps from a group's start, the other vectors' offsets from vector 0,
// and a group's width (each a multiple of the increment halved, exactly).
template <class Ops, int U> struct RunLanes {
  LaneVector<Ops> first_steps;
  LaneVector<Ops> offsets[U];
  LaneVector<Ops> group_width;
};

template <class Ops, int U>
[[gnu::always_inline]] inline RunLanes<Ops, U> run_lanes(double increment) {
  const double half_increment = increment * 0.5;
  RunLanes<Ops, U> lanes;
  lanes.first_steps = strided_first_steps<Ops>(typename Ops::Width::LaneIndices{}) * half_increment;
#pragma GCC unroll 16
  for (int u = 0; u < U; ++u) {
    lanes.offsets[u] = LaneVector<Ops>{} + static_cast<double>(u) * half_increment;
  }
  lanes.group_width = LaneVector<Ops>{} + static_cast<double>(kGroupSteps) * half_increment;
  return lanes;
}

// The lanes of a group that failed the test. Lane l of the group's vectors
// holds the U consecutive steps U*l + 1 .. U*l + U, and the group loop's m,
// summed over the vectors, hold in lane l the sum of those steps' m. The
// bound |t_j/u - w_j| <= kDelta * W holds for each step on its own, so a step
// whose |w_j - m_j| is below the threshold has m_j = RN_int(t_j/u), and t_j/u
// is no tie, whatever the group's other steps do: a lane whose largest |d|
// is below it keeps its sum. Only the lanes that reach it take their steps
// exactly: the densities (density_lanes.h, the scalar density's bits) at
// their U + 1 abscissae group_start + i * increment (i = U*l .. U*l + U,
// exact: abscissae of the run, each a multiple of the increment that the
// run's binade holds exactly), the plain walk's trapezoids t = ((f_(i-1) +
// f_i) * eps) * 0.5, w = t/u (exact: 1/u is a power of two) and m =
// RN_int(w), exact.
//
// `lanes`: bit l for each lane that failed; `group_m`: the group loop's m,
// whose failing lanes become the exact sums. Returns the steps taken
// exactly, or -1 at a tie (|w - m| = 0.5) among them. `at`: the abscissa
// before the group, then after it, with its exact density where the last
// lane was taken exactly. Out of line, so that the group loop keeps its
// registers: only scalars and memory cross the call.
template <class Ops, int U>
[[gnu::noinline]] int failing_lanes_m(unsigned lanes, double inverse_ulp, double increment,
                                      BlockPosition &at, LaneVector<Ops> &group_m) {
  return Ops::run([&]() __attribute__((always_inline)) {
    using D = LaneVector<Ops>;
    using Indices = typename Ops::Width::LaneIndices;
    constexpr int N = kLanes<Ops>;
    constexpr int K = (U + N) / N; // vectors of the U + 1 abscissae
    const double group_start = at.x;
    D index[K], inside[K]; // i - U*l, at most U; 1 where a trapezoid's end
#pragma GCC unroll 16
    for (int k = 0; k < K; ++k) {
      index[k] = lane_indices<Ops>(k * N, U, Indices{});
      inside[k] = trapezoid_ends<Ops>(k * N, U, Indices{});
    }
    int exact_steps = 0;
    at.exact_known = false;
    for (unsigned rest = lanes; rest != 0; rest &= rest - 1) {
      const int l = std::countr_zero(rest);
      const double first_index = static_cast<double>(U * l);
      D x[K];
#pragma GCC unroll 16
      for (int k = 0; k < K; ++k) {
        x[k] = group_start + (first_index + index[k]) * increment;
      }
      D f[K];
      with_selections(
          group_start + first_index * increment, group_start + (first_index + U) * increment,
          [&]<bool Tiny, bool SmallK, bool FarOut>() __attribute__((always_inline)) {
            density_lanes<Ops, K, Tiny, SmallK, FarOut>(x, f);
            return true;
          });
      D m_total = D{} + 0.0;
      bool tie = false;
#pragma GCC unroll 16
      for (int k = 0; k < K; ++k) {
        // f_(i-1) beside f_i (lane 0 of vector 0 takes f_0 and is no end).
        const D previous = shift_in<Ops>(k == 0 ? f[0] : f[k - 1], f[k], Indices{});
        const D t = ((previous + f[k]) * kIntegrationStep) * 0.5; // the plain walk's trapezoids
        const D w = t * inverse_ulp;                              // exact: a power of two
        D m = w;
        Ops::nearest_integer(m);
        const D d = w - m;
        m_total += m * inside[k]; // exact: integers times 1 or 0
#pragma GCC unroll 16
        for (int lane = 0; lane < N; ++lane) {
          tie |= inside[k][lane] != 0.0 && (d[lane] == 0.5 || d[lane] == -0.5);
        }
      }
      if (tie) {
        return -1;
      }
      group_m[l] = lane_total<Ops>(m_total);
      exact_steps += U;
      if (l == N - 1) {
        at.exact_known = true;
        at.exact = f[U / N][U % N];
      }
    }
    at.x = group_start + static_cast<double>(kGroupSteps) * increment;
    return exact_steps;
  });
}

// One block of kBlockSteps full steps from `at` (kBlockSteps steps of the run
// ahead, the anchor at its middle), adding to s what can be certified.
// Returns the groups added, from the block's start: all of them, or those
// before a tie or before the group whose m would take the sum out of its
// binade (then the rest is left to the exact walk from `at`, which stands
// after the groups added, its density unknown). `sum_exponent`: the exponent
// field of s (of the upper sum of two) where certified_sums(s) holds (at
// least 1, sums being normal), else 0: no group is then added.
template <class Ops, int U, class Sum>
[[gnu::always_inline]] inline int certified_block(BlockPosition &at, double increment,
                                                  const RunLanes<Ops, U> &lanes,
                                                  const AnchorValue &anchor_ahead, int sum_exponent,
                                                  const CertifiedTuning &tuning, Sum &s) {
  using D = LaneVector<Ops>;
  using Indices = typename Ops::Width::LaneIndices;
  if (sum_exponent == 0) {
    add_walk_count(WalkCount::kCertifiedEarlyBlocks, 1);
    return 0;
  }
  const double inverse_ulp = power_of_two(1075 - sum_exponent); // 1/u
  const BlockAnchor<Ops> anchor = block_anchor<Ops>(anchor_ahead, inverse_ulp);
  if (!(anchor.largest_w <= kLargestW)) {
    add_walk_count(WalkCount::kCertifiedEarlyBlocks, 1);
    return 0;
  }
  // An acceptance threshold of 0 certifies no group (its lanes that fail the
  // block's own threshold, and those the tuning names, are then exact).
  const double threshold = tuning.certify ? anchor.threshold : 0.0;
  // Halved abscissae of vector 0 of the first group (each the abscissa's
  // sum halved, exactly).
  D first_steps = at.x * 0.5 + lanes.first_steps;
  const D *const offsets = lanes.offsets;
  const D &group_width = lanes.group_width;
  const D before_block = D{} + at.x * 0.5;
  D previous;
  approximate_densities<Ops, 1>(&before_block, anchor, &previous);
  const double block_start = at.x;
  D sum_of_m = D{} + 0.0;        // the m of the groups so far, lane by lane
  D group_sums[kBlockGroups];    // each group's, for a block that ends early
  unsigned certified = 0;        // bit g: group g certified
  int exact_steps[kBlockGroups]; // of a group not certified: its failing lanes' steps
  int groups = 0;                // groups whose m are known
  // The densities in parts of at most four vectors (AVX2 has 16 registers),
  // each part's w, m and d as soon as its densities are there; vector 0,
  // which needs the group's last, at the end. A group of one part has its
  // successor's densities approximated meanwhile, one group ahead (in more
  // parts the registers would not hold that).
  constexpr int kPart = U < 4 ? U : 4;
  constexpr bool kAhead = kPart == U;
  D ahead[kPart];
  if constexpr (kAhead) {
    approximate_part<Ops, kPart>(first_steps, offsets, anchor, ahead);
  }
  for (int g = 0; g < kBlockGroups; ++g) {
    // Each part's deviations merged as they come (fewer registers held),
    // vector 0's at the end.
    D v[U], d[U];
    D group_m;
    typename Ops::Deviations deviations(D{});
#pragma GCC unroll 16
    for (int part = 0; part < U; part += kPart) {
      if constexpr (kAhead) {
#pragma GCC unroll 16
        for (int u = 0; u < kPart; ++u) {
          v[part + u] = ahead[u];
        }
        if (g + 1 < kBlockGroups) {
          approximate_part<Ops, kPart>(first_steps + group_width, offsets, anchor, ahead);
        }
      } else {
        approximate_part<Ops, kPart>(first_steps, offsets + part, anchor, v + part);
      }
#pragma GCC unroll 16
      for (int u = part == 0 ? 1 : part; u < part + kPart; ++u) {
        const D w = v[u - 1] + v[u];
        D m = w;
        Ops::nearest_integer(m);
        d[u] = w - m;
        if (u == 1) {
          group_m = m;
        } else {
          group_m += m;
        }
      }
      if (part == 0) {
        deviations = deviations_of<Ops, kPart - 1>(d + 1);
      } else {
        deviations.merge(deviations_of<Ops, kPart>(d + part));
      }
    }
    {
      const D w = shift_in<Ops>(previous, v[U - 1], Indices{}) + v[0];
      D m = w;
      Ops::nearest_integer(m);
      d[0] = w - m;
      group_m += m;
      deviations.merge(typename Ops::Deviations(d[0]));
    }
    const double group_start = at.x;
    at.x = group_start + static_cast<double>(kGroupSteps) * increment;
    first_steps += group_width;
    previous = v[U - 1];
    if (!deviations.reach(threshold)) [[likely]] {
      sum_of_m += group_m;
      group_sums[g] = group_m;
      certified |= 1u << g;
      groups = g + 1;
      at.exact_known = false;
      continue;
    }
    // A copy of where the group stands, so that `at` stays in registers.
    BlockPosition group{group_start, false, 0.0};
    group_sums[g] = group_m;
    constexpr unsigned kEveryLane = ~(~0u << kLanes<Ops>);
    const unsigned lanes = tuning.certify ? deviations.reached_lanes(threshold)
                                          : deviations.reached_lanes(anchor.threshold) |
                                                (tuning.exact_lanes & kEveryLane);
    exact_steps[g] = failing_lanes_m<Ops, U>(lanes, inverse_ulp, increment, group, group_sums[g]);
    if (exact_steps[g] < 0) {
      add_walk_count(WalkCount::kCertifiedTieBlocks, 1);
      break;
    }
    at = group;
    sum_of_m += group_sums[g];
    groups = g + 1;
  }
  // Every m is an integer of at most kLargestW + 1, so all sums below are
  // exact; room_for grows with the total, so each prefix that fits keeps
  // every partial sum of its steps in the binade.
  double total = lane_total<Ops>(sum_of_m);
  int added = groups;
  if (groups < kBlockGroups || !room_for(s, total)) [[unlikely]] {
    total = 0.0;
    added = 0;
    while (added < groups && room_for(s, total + lane_total<Ops>(group_sums[added]))) {
      total += lane_total<Ops>(group_sums[added]);
      ++added;
    }
    if (added < groups) {
      add_walk_count(WalkCount::kCertifiedCrossingBlocks, 1);
    }
    at.x = block_start + static_cast<double>(added * kGroupSteps) * increment;
    at.exact_known = false;
  }
  s = plus_ulps(s, static_cast<std::uint64_t>(total));
  const int certified_added = __builtin_popcount(certified & ((1u << added) - 1));
  int exact_added = 0;
  for (int g = 0; g < added; ++g) {
    exact_added += (certified >> g & 1u) != 0 ? 0 : exact_steps[g];
  }
  add_walk_count(WalkCount::kStepsWalked, added * kGroupSteps);
  add_walk_count(WalkCount::kCertifiedSteps, added * kGroupSteps - exact_added);
  add_walk_count(WalkCount::kCertifiedExactSteps, exact_added);
  add_walk_count(WalkCount::kCertifiedExactGroups, added - certified_added);
  return added;
}

// Where the certified steps apply to a walk (see the top of this file).
template <class Sum> inline bool certified_walk_applies(double x, Sum surface, double b) {
  return !less(x, -kFarthestAbscissa) && less(x, -kNearestAbscissa) && less(x, b) &&
         nonnegative(surface);
}

// The walk from x to b, its certified steps as above, everything else on
// `exact` (the path's exact lane walk, which stops where it is told: every
// b it is given here is an abscissa of the walk).
template <class Ops, int U, class Sum, class Exact>
[[gnu::always_inline]] inline Sum walk_steps_certified_of(double x, double fx, Sum surface,
                                                          double b, const CertifiedTuning &tuning,
                                                          Exact exact) {
  if (!certified_walk_applies(x, surface, b)) {
    return exact(x, fx, surface, b);
  }
  const double stop = less(b, -kNearestAbscissa) ? b : -kNearestAbscissa;
  std::int64_t exact_start = tuning.exact_start_steps;
  Sum s = surface;
  // Takes the next `steps` full steps of the run exactly.
  const auto exact_steps = [&](double increment, std::int64_t steps) {
    const double end = x + static_cast<double>(steps) * increment;
    s = exact(x, fx, s, end);
    x = end;
    fx = density(x);
  };
  while (less(x, stop)) {
    const ConstantRun run = constant_run(x, b);
    if (run.steps == 0) {
      WalkState one{x, fx, s};
      single_step(one, b, false);
      x = one.x;
      fx = one.fx;
      s = one.surface;
      continue;
    }
    std::int64_t steps = run.steps;
    if (exact_start > 0) {
      const std::int64_t start = steps < exact_start ? steps : exact_start;
      exact_steps(run.increment, start);
      add_walk_count(WalkCount::kCertifiedStartSteps, start);
      exact_start -= start;
      steps -= start;
    }
    const std::int64_t blocks = steps / kBlockSteps;
    if (blocks > 0) {
      const double block_width = static_cast<double>(kBlockSteps) * run.increment;
      const double anchor_offset = static_cast<double>(kAnchorStep) * run.increment;
      const double blocks_start = x;
      RunAnchors<Ops> anchors;
      const RunLanes<Ops, U> lanes = run_lanes<Ops, U>(run.increment);
      BlockPosition at{x, true, fx};
      // The exponent field of the sum (the upper one of two) where
      // certified_sums holds, else 0, carried from block to block: a block
      // added whole leaves the sum in its binade (room_for), where
      // certified_sums still holds, so only after exact steps are they read
      // again. The next block's anchor is taken before this block's groups
      // (RunAnchors computes them a lane a block, kLanes<Ops> blocks at a
      // time). Neither then waits for the sum the block before adds up, and
      // the chains' long dependent operations run beside the groups.
      int sum_exponent = 0; // 0: to be read from the sum
      anchors.start(blocks_start + anchor_offset, block_width);
      AnchorValue next_anchor = anchors.next();
      for (std::int64_t block = 0; block < blocks; ++block) {
        const AnchorValue anchor = next_anchor;
        if (block + 1 < blocks) {
          next_anchor = anchors.next();
        }
        if (sum_exponent == 0 && certified_sums(s)) {
          sum_exponent = exponent_field(upper_sum(s));
        }
        const BlockPosition block_start = at;
        const int added =
            certified_block<Ops, U>(at, run.increment, lanes, anchor, sum_exponent, tuning, s);
        if (added < kBlockGroups) {
          x = at.x;
          fx = added == 0 && block_start.exact_known ? block_start.exact : density(x);
          exact_steps(run.increment, (kBlockGroups - added) * kGroupSteps);
          at = {x, true, fx};
          sum_exponent = 0;
        }
      }
      x = at.x;
      fx = at.exact_known ? at.exact : density(x);
      steps -= blocks * kBlockSteps;
    }
    if (steps > 0) {
      exact_steps(run.increment, steps);
    }
  }
  if (!less(x, b)) {
    return s;
  }
  add_walk_count(WalkCount::kCertifiedHandOvers, 1);
  return exact(x, fx, s, b);
}

// The certified path's steps, with one sum or the two of a late start, on
// the exact lane walk `exact` (exact(x, fx, surface, b) for either
// sum), tuned for the tests or with the defaults, built for the
// operations' instruction set.
template <class Ops, class Sum, class Exact>
Sum walk_steps_certified(double x, double fx, Sum surface, double b, const CertifiedTuning &tuning,
                         Exact exact) {
  static_assert(CertifiedOps<Ops>, "an operations type of the certified steps (lane_ops.h)");
  static_assert(kLanes<Ops> * Ops::kVectors == kGroupSteps, "a group is the path's vectors");
  return Ops::run([&]() __attribute__((always_inline)) {
    return walk_steps_certified_of<Ops, Ops::kVectors>(x, fx, surface, b, tuning, exact);
  });
}

} // namespace certified_steps

using certified_steps::walk_steps_certified;

#pragma GCC diagnostic pop

} // namespace utrapeze::lanes
