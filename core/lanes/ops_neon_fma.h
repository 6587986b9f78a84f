#pragma once
// The operations of AArch64's Advanced SIMD for the certified steps: two
// lanes, sixteen vectors a group (a group is 32 steps, lane_ops.h). NEON's
// fused multiply-add (fmla) is the approximation's only one: the numeric
// flags keep GCC from contracting anything else, which it would do by
// default on AArch64.

#include <arm_neon.h>
#include <bit>
#include <cstdint>

#include "core/lanes/lane_ops.h"
#include "core/lanes/ops_neon.h"

namespace utrapeze::lanes {

struct NeonFmaOps {
  using Width = LaneWidth<2>;
  static constexpr int kVectors = 16;
  using D = Width::D;

  template <class Body> [[gnu::flatten]] static auto run(Body &&body) { return body(); }

  static void truncate(D &a) { NeonOps::truncate(a); }
  static void multiply_add(D &sum, const D &a, const D &b) {
    sum = (D)vfmaq_f64((float64x2_t)sum, (float64x2_t)a, (float64x2_t)b);
  }
  // frintn (vrndnq_f64): to the nearest integer, ties to even, and no
  // inexact flag (only FRINTX raises it).
  static void nearest_integer(D &a) { a = (D)vrndnq_f64((float64x2_t)a); }

  // The largest |d| of one or more vectors: fabs, then fmax lane by lane.
  // The test compares bit patterns as unsigned integers, which order
  // non-negative doubles as their values (a NaN above +inf): quiet, where
  // NEON's floating-point fcmge raises invalid for a NaN.
  struct Deviations {
    D largest;
    explicit Deviations(const D &d) : largest((D)vabsq_f64((float64x2_t)d)) {}
    void merge(const Deviations &other) {
      largest = (D)vmaxq_f64((float64x2_t)largest, (float64x2_t)other.largest);
    }
    bool reach(double bound) const {
      return !(bound > 0.0) || vmaxvq_u32(vreinterpretq_u32_u64(reached(bound))) != 0;
    }
    unsigned reached_lanes(double bound) const {
      if (!(bound > 0.0)) {
        return 3u;
      }
      const uint64x2_t lanes = reached(bound);
      return static_cast<unsigned>((vgetq_lane_u64(lanes, 0) & 1u) |
                                   (vgetq_lane_u64(lanes, 1) & 2u));
    }
    // All ones in each lane whose |d| reaches a positive bound.
    uint64x2_t reached(double bound) const {
      return vcgeq_u64(vreinterpretq_u64_f64((float64x2_t)largest),
                       vdupq_n_u64(std::bit_cast<std::uint64_t>(bound)));
    }
  };
};
static_assert(CertifiedOps<NeonFmaOps>);

} // namespace utrapeze::lanes
