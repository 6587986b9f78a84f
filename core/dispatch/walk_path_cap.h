#pragma once
// A cap on the walk's choice of path: the most capable path of the list
// (walk_path_list.h) that an image lets the walk take. An image sets it once
// at load, from NORMLIB_MAX_PATH, before its first walk; every path gives
// the same bits, so the cap changes only the speed and the instructions run
// (a CPU emulator that lacks an instruction set can be kept off it).

#include "core/dispatch/walk_paths.h"

namespace utrapeze {

// The shipped path named `name` in the list (kWalkPathNames, exactly; the
// test paths are no names here), or false.
bool walk_path_named(const char *name, WalkPath *path);

// Caps the walk's choice at the named path and returns true; an empty name
// sets no cap and returns true; returns false and leaves the cap as it was
// for a name that is not in the list.
bool cap_walk_paths_at(const char *name);

// The fastest shipped path of `paths` that the cap allows (the plain walk
// always is).
WalkPath capped_fastest(const WalkPathList &paths);

} // namespace utrapeze
