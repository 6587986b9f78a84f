#pragma once
// The operations of AVX-512F (and what it includes: AVX2 and below), eight
// lanes, four vectors a group (lane_ops.h).

#include <immintrin.h>

#include "core/lanes/lane_ops.h"

namespace utrapeze::lanes {

struct Avx512Ops {
  using Width = LaneWidth<8>;
  static constexpr int kVectors = 4;
  using D = Width::D;

  template <class Body> [[gnu::target("avx512f"), gnu::flatten]] static auto run(Body &&body) {
    return body();
  }

  // vrndscalepd toward zero, precision suppressed: the integer part, exact.
  // The masked form with every lane selected: the unmasked one starts from
  // an undefined vector, which GCC 12 reports as uninitialised.
  [[gnu::target("avx512f")]] static void truncate(D &a) {
    a = (D)_mm512_mask_roundscale_pd((__m512d)a, 0xFF, (__m512d)a,
                                     _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  }
};
static_assert(LaneOps<Avx512Ops>);

} // namespace utrapeze::lanes
