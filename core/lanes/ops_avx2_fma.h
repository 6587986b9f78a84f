#pragma once
// The operations of AVX2 with FMA, for the certified steps: four lanes,
// eight vectors a group (lane_ops.h). The approximation's fused
// multiply-adds are the only ones: the numeric flags keep GCC from
// contracting anything else.

#include <immintrin.h>

#include "core/lanes/lane_ops.h"

namespace utrapeze::lanes {

struct Avx2FmaOps {
  using Width = LaneWidth<4>;
  static constexpr int kVectors = 8;
  using D = Width::D;

  template <class Body> [[gnu::target("avx2,fma"), gnu::flatten]] static auto run(Body &&body) {
    return body();
  }

  [[gnu::target("avx2,fma")]] static void truncate(D &a) {
    a = (D)_mm256_round_pd((__m256d)a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  }
  [[gnu::target("avx2,fma")]] static void multiply_add(D &sum, const D &a, const D &b) {
    sum = (D)_mm256_fmadd_pd((__m256d)a, (__m256d)b, (__m256d)sum);
  }
  [[gnu::target("avx2,fma")]] static void nearest_integer(D &a) {
    a = (D)_mm256_round_pd((__m256d)a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  }

  // The largest |d| of two or more vectors, as the largest and the smallest
  // d lane by lane (two operations a vector, where magnitudes would take
  // three), merged pairwise.
  struct Deviations {
    D largest;
    D smallest;
    [[gnu::target("avx2,fma")]] explicit Deviations(const D &d) : largest(d), smallest(d) {}
    [[gnu::target("avx2,fma")]] void merge(const Deviations &other) {
      largest = (D)_mm256_max_pd((__m256d)largest, (__m256d)other.largest);
      smallest = (D)_mm256_min_pd((__m256d)smallest, (__m256d)other.smallest);
    }
    [[gnu::target("avx2,fma")]] bool reach(double bound) const { return reached_lanes(bound) != 0; }
    [[gnu::target("avx2,fma")]] unsigned reached_lanes(double bound) const {
      const __m256d high = _mm256_cmp_pd((__m256d)largest, (__m256d)(D{} + bound), _CMP_NLT_UQ);
      const __m256d low = _mm256_cmp_pd((__m256d)smallest, (__m256d)(D{} - bound), _CMP_NGT_UQ);
      return static_cast<unsigned>(_mm256_movemask_pd(_mm256_or_pd(high, low)));
    }
  };
};
static_assert(CertifiedOps<Avx2FmaOps>);

} // namespace utrapeze::lanes
