#pragma once
// The operations of the AVX-512 paths (ops_avx512.h) emulated on AVX2 with
// FMA, for the tests only: the same eight lanes and four vectors a group, so
// that the eight-lane lane code of avx512 and avx512_certified (the same
// templates, the same group layout) runs on CPUs without AVX-512. SIMDe's
// portable forms of the AVX-512 instructions give the roundings to
// integers, the larger magnitude (vrangepd) and the comparison; its fused
// multiply-add without native FMA multiplies and adds with two roundings,
// so that one is the exact per-lane code: vfmadd on each half.
//
// What the emulation cannot show: which instructions the real paths
// execute (their encodings, their frames, whether the system saves their
// registers), and the flags and traps that SIMDe's scalar code raises of
// its own, which no test of a fast path observes (they run with the
// precision flag masked, and these operations raise no other flag on the
// finite values the lane code gives them).

#include <immintrin.h>
#include <simde/x86/avx512.h>

#include "core/lanes/lane_ops.h"

namespace utrapeze::lanes {

// Vectors wider than 16 bytes by value between functions built for no
// instruction set (SIMDe's, and the operations below): a calling convention
// that only matters where such a function is called, never here (run inlines
// them all).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

struct Avx512EmulatedOps {
  using Width = LaneWidth<8>;
  static constexpr int kVectors = 4;
  using D = Width::D;

  template <class Body> [[gnu::target("avx2,fma"), gnu::flatten]] static auto run(Body &&body) {
    return body();
  }

  // SIMDe's portable code is built for no instruction set: it passes its
  // vectors by value between its functions, which a function built for AVX
  // must not do with one built without (Clang rejects it), so the
  // operations that use it carry no target either; run's inlines them.
  static simde__m512d to_simde(const D &a) { return simde_mm512_loadu_pd(&a); }
  static void from_simde(D &a, simde__m512d v) { simde_mm512_storeu_pd(&a, v); }

  // vrndscalepd's immediates, whole: SIMDe's macro takes its argument
  // into shifts without parentheses.
  static constexpr int kTowardZero = SIMDE_MM_FROUND_TO_ZERO | SIMDE_MM_FROUND_NO_EXC;
  static constexpr int kToNearest = SIMDE_MM_FROUND_TO_NEAREST_INT | SIMDE_MM_FROUND_NO_EXC;

  static void truncate(D &a) { from_simde(a, simde_mm512_roundscale_pd(to_simde(a), kTowardZero)); }
  static void nearest_integer(D &a) {
    from_simde(a, simde_mm512_roundscale_pd(to_simde(a), kToNearest));
  }
  // One rounding a lane: vfmadd on the low and the high four lanes.
  [[gnu::target("avx2,fma")]] static void multiply_add(D &sum, const D &a, const D &b) {
    using Half = LaneWidth<4>::D;
    const Half low = (Half)_mm256_fmadd_pd((__m256d)__builtin_shufflevector(a, a, 0, 1, 2, 3),
                                           (__m256d)__builtin_shufflevector(b, b, 0, 1, 2, 3),
                                           (__m256d)__builtin_shufflevector(sum, sum, 0, 1, 2, 3));
    const Half high = (Half)_mm256_fmadd_pd((__m256d)__builtin_shufflevector(a, a, 4, 5, 6, 7),
                                            (__m256d)__builtin_shufflevector(b, b, 4, 5, 6, 7),
                                            (__m256d)__builtin_shufflevector(sum, sum, 4, 5, 6, 7));
    sum = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
  }

  // As Avx512DqOps::Deviations: the larger magnitude, sign cleared (vrangepd
  // 1011b), and the quiet comparison a >= bound.
  struct Deviations {
    D largest;
    explicit Deviations(const D &d) : largest(d) {}
    void merge(const Deviations &other) {
      from_simde(largest, simde_mm512_range_pd(to_simde(largest), to_simde(other.largest), 0x0B));
    }
    bool reach(double bound) const { return reached_lanes(bound) != 0; }
    unsigned reached_lanes(double bound) const {
      return simde_mm512_cmp_pd_mask(to_simde(largest), simde_mm512_set1_pd(bound),
                                     SIMDE_CMP_NLT_UQ);
    }
  };
};
static_assert(CertifiedOps<Avx512EmulatedOps>);

#pragma GCC diagnostic pop

} // namespace utrapeze::lanes
