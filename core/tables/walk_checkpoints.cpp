#include "core/tables/walk_checkpoints.h"

#include "core/scalar/signalling_compare.h"

namespace utrapeze {

const WalkCheckpoint &last_checkpoint_at_or_below(double b) {
  // Binary search; kWalkCheckpoints[low].x <= b throughout (entry 0 is at 0),
  // and entry `high`, if there is one, lies above b.
  int low = 0;
  int high = kWalkCheckpointCount;
  while (high - low > 1) {
    const int middle = low + (high - low) / 2;
    if (less_equal(kWalkCheckpoints[middle].x, b)) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return kWalkCheckpoints[low];
}

} // namespace utrapeze
