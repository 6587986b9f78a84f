#pragma once
// The operations of AVX2 alone (no FMA): four lanes, six vectors a group
// (lane_ops.h).

#include <immintrin.h>

#include "core/lanes/lane_ops.h"

namespace utrapeze::lanes {

struct Avx2Ops {
  using Width = LaneWidth<4>;
  static constexpr int kVectors = 6;
  using D = Width::D;

  template <class Body> [[gnu::target("avx2"), gnu::flatten]] static auto run(Body &&body) {
    return body();
  }

  // vroundpd toward zero, precision suppressed: the integer part, exact.
  [[gnu::target("avx2")]] static void truncate(D &a) {
    a = (D)_mm256_round_pd((__m256d)a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  }
};
static_assert(LaneOps<Avx2Ops>);

} // namespace utrapeze::lanes
