#pragma once
// The operations of SSE2, which every x86-64 CPU has: two lanes, eight
// vectors a group (lane_ops.h).

#include "core/lanes/lane_ops.h"

namespace utrapeze::lanes {

struct Sse2Ops {
  using Width = LaneWidth<2>;
  static constexpr int kVectors = 8;
  using D = Width::D;

  template <class Body> [[gnu::flatten]] static auto run(Body &&body) { return body(); }

  // The conversion to int32 and back (cvttpd2dq, cvtdq2pd): the integer
  // part, exact, as the scalar conversion gives it.
  static void truncate(D &a) {
    a = __builtin_convertvector(__builtin_convertvector(a, Width::K), D);
  }
};
static_assert(LaneOps<Sse2Ops>);

} // namespace utrapeze::lanes
