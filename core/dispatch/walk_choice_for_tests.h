#pragma once
// The walk choice: a setting that only tests and benchmarks change, to run
// FNORM and TRAPEZE_NORMALE themselves on one path (oracles/walk_with.h).
// The shipped programs never set it.

#include "core/dispatch/walk_paths.h"

namespace utrapeze {

// The walk that walk() and walk_up_from_zero() take, and whether
// TRAPEZE_NORMALE resumes a walk from 0 from the checkpoints. Unless it is
// fixed, the path is preferred_walk_path() and the checkpoints are used
// where they apply. One setting for the whole process, read by every walk:
// fix it only while no other thread walks.
struct WalkChoice {
  bool fixed = false;
  WalkPath path = WalkPath::kPlainScalar;
  bool checkpoints = true;
};
WalkChoice walk_choice();
void set_walk_choice(const WalkChoice &choice);

} // namespace utrapeze
