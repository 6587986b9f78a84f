#pragma once
// A lane path's steps as the shortcuts take them: with one sum and with the
// two of a late start (sum_pair.h), from x with density fx up to b.

#include "core/scalar/sum_pair.h"

namespace utrapeze {

struct LaneSteps {
  double (*one_sum)(double x, double fx, double surface, double b);
  SumPair (*two_sums)(double x, double fx, SumPair surface, double b);
};

} // namespace utrapeze
