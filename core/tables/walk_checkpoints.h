#pragma once
// Checkpoints of the walk from 0 with the step kIntegrationStep: its state
// after every kCheckpointInterval full steps. Every walk from 0 that is still
// running after n full steps is in the same state, whatever its end b (only
// the loop's end depends on b), so a walk up to b can start from the last
// checkpoint at or below b instead of from 0 (walk.cpp says why that gives
// the same bits).
//
// The table is data: walk_checkpoints_table.cpp is written by
// walk_checkpoints_generator.cpp, which takes the plain walk's steps one after
// the other with the scalar density, and the core's tests regenerate it and
// compare every entry bit for bit. It ends with the first checkpoint at or
// after the step where the sum has settled (settled_sum.h): from there on the
// walk adds nothing, whatever b is.

#include <cstdint>

namespace utrapeze {

struct WalkCheckpoint {
  double x;       // X_n: the abscissa after n full steps from 0
  double fx;      // FX_n: the density at X_n
  double surface; // S_n: the sum of the first n trapezoids
};

// Entry i is the state after n = i * kCheckpointInterval full steps; entry 0
// is the walk's start (0, density(0), 0).
inline constexpr std::int64_t kCheckpointInterval = 1024;

extern const WalkCheckpoint kWalkCheckpoints[];
extern const int kWalkCheckpointCount;

// The last checkpoint whose abscissa is <= b. Requires b > 0, not NaN.
const WalkCheckpoint &last_checkpoint_at_or_below(double b);

} // namespace utrapeze
