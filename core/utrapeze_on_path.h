#pragma once
// TRAPEZE_NORMALE and FNORM on a walk path the caller gives, for the tests
// and benchmarks that compare the paths with each other and with the plain
// walk: the module's entry (utrapeze.cpp) step for step, its checks, its
// first density and its hand-over, with the walk on `path` and resumed from
// the checkpoints only where `checkpoints` is set (and they apply). The
// module's own routines take the path the CPU and the thread's MXCSR allow,
// and hold no state; a test pins these to them on that path.

#include "core/dispatch/walk_paths.h"

namespace utrapeze {

double trapeze_normale_on(WalkPath path, bool checkpoints, double a, double b);
double fnorm_on(WalkPath path, bool checkpoints, double q);

} // namespace utrapeze
