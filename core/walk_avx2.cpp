#include "core/walk.h"

// Every function of the lane code in this file is built for AVX2 (and only
// those: no FMA); walk() calls walk_steps_avx2 only where the CPU and the
// system support AVX2.
#define UTRAPEZE_LANES_TARGET __attribute__((target("avx2")))
#define UTRAPEZE_LANES_WIDTH 4
#include "core/walk_lanes.h"

namespace utrapeze {

UTRAPEZE_LANES_TARGET double walk_steps_avx2(double x, double fx, double surface, double b,
                                             double eps) {
  return lanes::walk_steps_lanes<6>(x, fx, surface, b, eps);
}

UTRAPEZE_LANES_TARGET SumPair walk_steps_avx2(double x, double fx, SumPair surface, double b,
                                              double eps) {
  return lanes::walk_steps_lanes<6>(x, fx, surface, b, eps);
}

} // namespace utrapeze
