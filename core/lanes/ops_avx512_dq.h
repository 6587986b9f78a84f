#pragma once
// The operations of AVX-512F with AVX512DQ (vrangepd), for the certified
// steps: eight lanes, four vectors a group (lane_ops.h), as the AVX-512F
// path's. AVX-512F's fused multiply-add is the approximation's only one:
// the numeric flags keep GCC from contracting anything else.

#include <immintrin.h>

#include "core/lanes/lane_ops.h"
#include "core/lanes/ops_avx512.h"

namespace utrapeze::lanes {

struct Avx512DqOps {
  using Width = LaneWidth<8>;
  static constexpr int kVectors = 4;
  using D = Width::D;

  template <class Body>
  [[gnu::target("avx512f,avx512dq"), gnu::flatten]] static auto run(Body &&body) {
    return body();
  }

  [[gnu::target("avx512f,avx512dq")]] static void truncate(D &a) { Avx512Ops::truncate(a); }
  [[gnu::target("avx512f,avx512dq")]] static void multiply_add(D &sum, const D &a, const D &b) {
    sum = (D)_mm512_fmadd_pd((__m512d)a, (__m512d)b, (__m512d)sum);
  }
  // The masked form with every lane selected (see truncate).
  [[gnu::target("avx512f,avx512dq")]] static void nearest_integer(D &a) {
    a = (D)_mm512_mask_roundscale_pd((__m512d)a, 0xFF, (__m512d)a,
                                     _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  }

  // The largest |d| of one or more vectors, merged pairwise by vrangepd.
  struct Deviations {
    D largest;
    [[gnu::target("avx512f,avx512dq")]] explicit Deviations(const D &d) : largest(d) {}
    [[gnu::target("avx512f,avx512dq")]] void merge(const Deviations &other) {
      // vrangepd 1011b: the larger magnitude, sign cleared.
      largest = (D)_mm512_mask_range_pd((__m512d)largest, 0xFF, (__m512d)largest,
                                        (__m512d)other.largest, 0x0B);
    }
    [[gnu::target("avx512f,avx512dq")]] bool reach(double bound) const {
      return reached_lanes(bound) != 0;
    }
    [[gnu::target("avx512f,avx512dq")]] unsigned reached_lanes(double bound) const {
      return _mm512_cmp_pd_mask((__m512d)largest, (__m512d)(D{} + bound), _CMP_NLT_UQ);
    }
  };
};
static_assert(CertifiedOps<Avx512DqOps>);

} // namespace utrapeze::lanes
