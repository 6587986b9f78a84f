#pragma once
// What the lane code asks of an instruction set: one operations type per
// instruction set (ops_<set>.h) holds its lane width (a LaneWidth), its
// vectors a group, `run`, which runs the lane code built for that
// instruction set, and the operations whose instructions differ between
// instruction sets; the lane walk (walk_lanes.h), the lane densities
// (density_lanes.h) and the certified steps (certified/certified_lanes.h)
// are templates over it. A type that lacks one of them fails to compile at
// the first template that takes it, with the message of the concept below.
//
// How the code is built for the instruction set: `run` carries its target
// and GCC's flatten attribute, so that the lane code, written for no
// instruction set in particular, is inlined into it with everything it
// calls (the operations, whose bodies carry the target too). No lane
// function is therefore ever emitted for another instruction set than its
// operations type's, and no inline function of the scalar code is built
// for one (the linker could otherwise keep that copy for every path).
//
// The operations take and change their vectors by reference: a vector wider
// than 16 bytes passed by value between a function built for the
// instruction set and one that is not would change its calling convention
// (Clang rejects it).

#include <concepts>

#include "core/lanes/lane_width.h"

namespace utrapeze::lanes {

// The lane vectors of an operations type: binary64 lanes, 64-bit integer
// lanes, and the lane count.
template <class Ops> using LaneVector = typename Ops::Width::D;
template <class Ops> using LaneIntegers = typename Ops::Width::I;
template <class Ops> inline constexpr int kLanes = Ops::Width::kWidth;

// An operations type of the lane walk and the lane densities:
//   Width: LaneWidth<lanes>; kVectors: vectors a group;
//   run(body): body() built for the instruction set;
//   truncate(a): a rounded toward zero to an integer, lane by lane, for
//     |a| < 2^31, exactly (an integer part is a double), raising nothing.
template <class Ops>
concept LaneOps = requires(LaneVector<Ops> &a) {
  typename Ops::Width;
  requires Ops::kVectors >= 1;
  { Ops::truncate(a) } -> std::same_as<void>;
};

// An operations type of the certified steps, in addition:
//   multiply_add(sum, a, b): sum = a * b + sum, one rounding (fused);
//   nearest_integer(a): a rounded to the nearest integer, ties to even,
//     precision suppressed;
//   Deviations(d), merge(other), reach(bound), reached_lanes(bound): the
//     largest |d| of one or more vectors, lane by lane, whether some lane's
//     reaches bound, and the lanes whose do (bit l for lane l) (quiet
//     comparisons; every lane where bound <= 0).
template <class Ops>
concept CertifiedOps = LaneOps<Ops> &&
    requires(LaneVector<Ops> &a, const LaneVector<Ops> &b, typename Ops::Deviations &deviations) {
  { Ops::multiply_add(a, b, b) } -> std::same_as<void>;
  { Ops::nearest_integer(a) } -> std::same_as<void>;
  typename Ops::Deviations;
  {typename Ops::Deviations(b)};
  { deviations.merge(deviations) } -> std::same_as<void>;
  { deviations.reach(0.5) } -> std::same_as<bool>;
  { deviations.reached_lanes(0.5) } -> std::same_as<unsigned>;
};

} // namespace utrapeze::lanes
