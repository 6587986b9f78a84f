#pragma once
// The operations of AArch64's Advanced SIMD (NEON), which every AArch64 CPU
// that Linux runs has (it reports it in AT_HWCAP): two lanes, eight vectors
// a group (lane_ops.h). The AArch64 baseline includes NEON, so the lane code
// needs no target attribute; AArch64 has 32 vector registers, twice SSE2's,
// for the group's eight dependency chains and their temporaries.

#include <arm_neon.h>

#include "core/lanes/lane_ops.h"

namespace utrapeze::lanes {

struct NeonOps {
  using Width = LaneWidth<2>;
  static constexpr int kVectors = 8;
  using D = Width::D;

  template <class Body> [[gnu::flatten]] static auto run(Body &&body) { return body(); }

  // frintz (vrndq_f64): rounded toward zero to an integer, the integer part,
  // exact, as the scalar conversion (fcvtzs and back) gives it; of the FRINT
  // forms only FRINTX raises inexact.
  static void truncate(D &a) { a = (D)vrndq_f64((float64x2_t)a); }
};
static_assert(LaneOps<NeonOps>);

} // namespace utrapeze::lanes
