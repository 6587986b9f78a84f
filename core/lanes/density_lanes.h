#pragma once
// The density at U*N abscissae at once, in U vectors of N lanes, with the
// same binary64 operations in the same order as the scalar density
// (exponential.h) for each lane; the branches of the exponential become
// per-lane selections. Each operation is applied to all U vectors before the
// next one, so that U independent dependency chains run side by side, and
// after each operation the caller's `tick` runs, which lets the caller weave
// its own dependent chain (the running sum) into the same instruction stream.
//
// Only for density arguments (x*x)*(-0.5) <= 0 of finite x, and only under
// round to nearest with underflow, denormal and precision exceptions masked
// (lanes compute branches they do not take). No operation here can raise
// invalid, zero-divide or overflow for such arguments.
//
// A template over the instruction set's operations type (lane_ops.h), the
// same code for every width, so what is said here of its bits holds for
// each; the scalar exponential's k, (double)(int)a, is the operations'
// truncate, exact in every form (the integer part of a, which a double holds
// exactly, as the scalar conversion gives it).

#include <bit>
#include <cstdint>

#include "core/lanes/lane_ops.h"
#include "core/scalar/density.h"
#include "core/scalar/exponential.h"

namespace utrapeze::lanes {

// Vectors wider than 16 bytes by value between the lane functions, which
// are built for no instruction set: every one is inlined into its
// operations type's run, so no call passes them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// A lane step that adds nothing to the caller's own chain.
struct NoTick {
  [[gnu::always_inline]] void operator()() {}
};

// The scalar exponential's case limits (exponential.h) as arguments: its
// cases test the high word of |t|, and with the low word 0 the double of a
// high word H is the least |t| whose high word is H. So "high word < H" is
// |t| < the double of H, and "high word <= H" is |t| < the double of H + 1.
constexpr double argument_of_high_word(std::uint32_t high) {
  return std::bit_cast<double>(std::uint64_t{high} << 32);
}
// |t| below this: the tiny-argument branch (high word < kHighTiny).
inline constexpr double kTinyArgument = argument_of_high_word(exp_constants::kHighTiny);
// |t| below this: k = -1 (high word < kHighOneAndHalfLn2).
inline constexpr double kKMinusOneArgument =
    argument_of_high_word(exp_constants::kHighOneAndHalfLn2);
// |t| below this: k = 0, no reduction (high word <= kHighHalfLn2).
inline constexpr double kKZeroArgument = argument_of_high_word(exp_constants::kHighHalfLn2 + 1);
static_assert(kTinyArgument == 0x1p-28 && kKMinusOneArgument == 0x1.0A2B2p+0 &&
              kKZeroArgument == 0x1.62E43p-2);

// The density argument t = (x*x)*(-0.5) of an abscissa, as the lanes form it.
constexpr double density_argument(double x) {
  return (x * x) * -0.5;
}
// The scalar exponential's k for an argument t below -kKMinusOneArgument:
// t/ln2 rounded, as (int)(t*kInvLn2 - 0.5).
constexpr int reduction_k(double t) {
  return static_cast<int>(t * exp_constants::kInvLn2 + -0.5);
}

// Abscissa magnitudes that decide which selections a run's lanes need
// (with_selections below). t falls as |x| grows and every operation above rounds
// monotonically, so what a bound gives holds for every |x| beyond it.
// From kTinyAbscissa on, no lane takes the tiny branch.
inline constexpr double kTinyAbscissa = 1e-4;
static_assert(-density_argument(kTinyAbscissa) >= kTinyArgument);
// From kSmallKAbscissa on, no lane has k = 0 or k = -1: |t| exceeds the k = -1
// limit, and the rounding gives k <= -2.
inline constexpr double kSmallKAbscissa = 1.45;
static_assert(-density_argument(kSmallKAbscissa) >= kKMinusOneArgument &&
              reduction_k(density_argument(kSmallKAbscissa)) <= -2);
// Below kFarOutAbscissa, no lane underflows and 2^k stays normal (k >= -1021).
inline constexpr double kFarOutAbscissa = 37.5;
static_assert(density_argument(kFarOutAbscissa) >= exp_constants::kUnderflowThreshold &&
              reduction_k(density_argument(kFarOutAbscissa)) >= -1021);

// The exponential's state between its parts, for U vectors: the
// reduced argument r = hi - lo with k, and c, the value of the rational
// approximation's polynomial part.
template <class Ops, int U> struct ReducedLanes {
  LaneVector<Ops> t[U], k[U], hi[U], lo[U], r[U], c[U];
  LaneIntegers<Ops> underflow[U], tiny[U];
};

// One operation on each of the U vectors, then the caller's tick (one
// operation of its own chain between two of these); undefined at the end.
#define UTRAPEZE_EACH(statement)                                                                   \
  _Pragma("GCC unroll 16") for (int u = 0; u < U; ++u) {                                           \
    statement;                                                                                     \
  }                                                                                                \
  tick();

// Tiny: some abscissa may have |x| < kTinyAbscissa, where the exponential may
// take its tiny-argument branch. SmallK: some |x| may be below kSmallKAbscissa,
// where it may take its k = 0 or k = -1 branches. FarOut: some |x| may reach
// kFarOutAbscissa, where 2^k is below the normal range or the exponential
// underflows. Without them those selections are left out.
//
// First part: from the abscissae to the reduced argument.
template <class Ops, int U, bool Tiny, bool SmallK, bool FarOut, class Tick>
[[gnu::always_inline]] inline void reduce_lanes(const LaneVector<Ops> (&x)[U],
                                                ReducedLanes<Ops, U> &out, Tick &tick) {
  using namespace exp_constants;
  using D = LaneVector<Ops>;
  const D zero = D{} + 0.0;
  D t[U], argument[U], k[U];
  UTRAPEZE_EACH(t[u] = (x[u] * x[u]) * -0.5) // density_argument
  // The cases of the scalar exponential, from the high word of |t| (t <= 0).
  if constexpr (FarOut) {
    UTRAPEZE_EACH(out.underflow[u] = t[u] < kUnderflowThreshold)
    // Lanes that return +0 take a harmless argument through the rest.
    UTRAPEZE_EACH(argument[u] = out.underflow[u] ? zero + kUnderflowThreshold : t[u])
  } else {
    UTRAPEZE_EACH(argument[u] = t[u])
  }
  if constexpr (Tiny) {
    UTRAPEZE_EACH(out.t[u] = t[u]; out.tiny[u] = t[u] > -kTinyArgument)
  }
  UTRAPEZE_EACH(k[u] = argument[u] * kInvLn2 + -0.5; Ops::truncate(k[u]))
  // |t| below kKZeroArgument: k = 0; below kKMinusOneArgument: k = -1. With
  // k = 0, hi = t and lo = +0, the general formula below reduces to the
  // scalar k = 0 formula operation for operation (2 - c = -(c - 2) exactly).
  // Without SmallK, k <= -2 comes from the rounding (kSmallKAbscissa).
  if constexpr (SmallK) {
    UTRAPEZE_EACH(k[u] = argument[u] > -kKMinusOneArgument ? zero - 1.0 : k[u])
    UTRAPEZE_EACH(k[u] = argument[u] > -kKZeroArgument ? zero : k[u])
  }
  UTRAPEZE_EACH(out.k[u] = k[u]; out.hi[u] = argument[u] - k[u] * kLn2Hi)
  UTRAPEZE_EACH(out.lo[u] = k[u] * kLn2Lo)
  UTRAPEZE_EACH(out.r[u] = out.hi[u] - out.lo[u])
}

// Middle: the polynomial part c of the rational approximation.
template <class Ops, int U, class Tick>
[[gnu::always_inline]] inline void polynomial_lanes(ReducedLanes<Ops, U> &state, Tick &tick) {
  using namespace exp_constants;
  using D = LaneVector<Ops>;
  D r2[U], p[U];
  UTRAPEZE_EACH(r2[u] = state.r[u] * state.r[u])
  UTRAPEZE_EACH(p[u] = kP4 + r2[u] * kP5)
  UTRAPEZE_EACH(p[u] = kP3 + r2[u] * p[u])
  UTRAPEZE_EACH(p[u] = kP2 + r2[u] * p[u])
  UTRAPEZE_EACH(p[u] = kP1 + r2[u] * p[u])
  UTRAPEZE_EACH(state.c[u] = state.r[u] - r2[u] * p[u])
}

// Last part: the exponential's value, scaled by 2^k, times the factor.
template <class Ops, int U, bool Tiny, bool SmallK, bool FarOut, class Tick>
[[gnu::always_inline]] inline void finish_lanes(const ReducedLanes<Ops, U> &in,
                                                LaneVector<Ops> (&density)[U], Tick &tick) {
  using namespace exp_constants;
  using D = LaneVector<Ops>;
  using I = LaneIntegers<Ops>;
  const D zero = D{} + 0.0;
  // 0x1.8p52: adding it to an integer-valued double of magnitude < 2^51
  // leaves the integer in the low bits of the sum's pattern, exactly.
  const D integer_bias = zero + 0x1.8p52;
  D q[U], y[U], e[U];
  UTRAPEZE_EACH(q[u] = (in.r[u] * in.c[u]) / (2.0 - in.c[u]))
  UTRAPEZE_EACH(y[u] = 1.0 - ((in.lo[u] - q[u]) - in.hi[u]))
  // Scaling by 2^k: k added to the exponent field, or k + 1000 and then a
  // multiplication by 2^-1000 where 2^k is below the normal range.
  UTRAPEZE_EACH(e[u] = (D)((I)y[u] + ((I)(in.k[u] + integer_bias) << 52)))
  if constexpr (FarOut) {
    UTRAPEZE_EACH({
      const I offset = (I)y[u] + ((I)((in.k[u] + 1000.0) + integer_bias) << 52);
      const D scaled_low = (D)offset * kTwoM1000;
      e[u] = in.k[u] < -1021.0 ? scaled_low : e[u];
      e[u] = in.underflow[u] ? zero : e[u];
    })
  }
  if constexpr (Tiny) {
    UTRAPEZE_EACH(e[u] = in.tiny[u] ? 1.0 + in.t[u] : e[u])
  }
  UTRAPEZE_EACH(density[u] = e[u] * kDensityFactor)
}

template <class Ops, int U, bool Tiny, bool SmallK, bool FarOut>
[[gnu::always_inline]] inline void density_lanes(const LaneVector<Ops> (&x)[U],
                                                 LaneVector<Ops> (&density)[U]) {
  ReducedLanes<Ops, U> reduced;
  NoTick none;
  reduce_lanes<Ops, U, Tiny, SmallK, FarOut>(x, reduced, none);
  polynomial_lanes<Ops, U>(reduced, none);
  finish_lanes<Ops, U, Tiny, SmallK, FarOut>(reduced, density, none);
}

// Calls body.template operator()<Tiny, SmallK, FarOut>() with the selections
// that the densities of the abscissae from first to last >= first need.
template <class Body>
[[gnu::always_inline]] inline auto with_selections(double first, double last, Body &&body) {
  const double magnitude_first = first < 0.0 ? -first : first;
  const double magnitude_last = last < 0.0 ? -last : last;
  const bool crosses_zero = first <= 0.0 && last >= 0.0;
  const double smallest =
      crosses_zero ? 0.0 : (magnitude_first < magnitude_last ? magnitude_first : magnitude_last);
  const double largest = magnitude_first < magnitude_last ? magnitude_last : magnitude_first;
  const bool tiny = smallest < kTinyAbscissa;
  const bool small_k = smallest < kSmallKAbscissa;
  const bool far_out = largest >= kFarOutAbscissa;
  if (far_out) {
    // A run lies inside one binade, so it cannot also come near zero.
    return small_k ? body.template operator()<true, true, true>()
                   : body.template operator()<false, false, true>();
  }
  if (tiny) {
    return body.template operator()<true, true, false>();
  }
  return small_k ? body.template operator()<false, true, false>()
                 : body.template operator()<false, false, false>();
}

#undef UTRAPEZE_EACH
#pragma GCC diagnostic pop

} // namespace utrapeze::lanes
