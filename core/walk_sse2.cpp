#include "core/walk.h"

#define UTRAPEZE_LANES_TARGET
#define UTRAPEZE_LANES_WIDTH 2
#include "core/walk_lanes.h"

namespace utrapeze {

double walk_steps_sse2(double x, double fx, double surface, double b, double eps) {
  return lanes::walk_steps_lanes<8>(x, fx, surface, b, eps);
}

SumPair walk_steps_sse2(double x, double fx, SumPair surface, double b, double eps) {
  return lanes::walk_steps_lanes<8>(x, fx, surface, b, eps);
}

} // namespace utrapeze
