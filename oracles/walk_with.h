#pragma once
// TRAPEZE_NORMALE and FNORM themselves, with the walk path chosen by the
// caller rather than by the CPU and the thread's MXCSR: for the tests and
// benchmarks that compare the paths with each other and with the plain walk.
// Each call fixes the core's walk choice (walk_choice_for_tests.h) for its
// duration, so the branch, the entry checks and the first density are the
// module's own.
#include "core/dispatch/walk.h"
#include "core/dispatch/walk_choice_for_tests.h"
#include "core/utrapeze.h"

namespace utrapeze {

// The walk choice fixed while it lives, the one before restored after.
class FixedWalk {
public:
  FixedWalk(WalkPath path, bool checkpoints) : before_(walk_choice()) {
    set_walk_choice({true, path, checkpoints});
  }
  ~FixedWalk() { set_walk_choice(before_); }
  FixedWalk(const FixedWalk &) = delete;
  FixedWalk &operator=(const FixedWalk &) = delete;

private:
  WalkChoice before_;
};

// Every walk from a on the given path: for a = 0 too, without the checkpoints.
inline double trapeze_normale_with(WalkPath path, double a, double b) {
  const FixedWalk fixed(path, false);
  return TRAPEZE_NORMALE(a, b);
}

inline double fnorm_with(WalkPath path, double q) {
  const FixedWalk fixed(path, false);
  return FNORM(q);
}

// FNORM as the module computes it, the walk for q > 0 resumed from the
// checkpoints where they apply, on the given path.
inline double fnorm_from_checkpoints_with(WalkPath path, double q) {
  const FixedWalk fixed(path, true);
  return FNORM(q);
}

} // namespace utrapeze
