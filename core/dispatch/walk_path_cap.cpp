#include "core/dispatch/walk_path_cap.h"

namespace utrapeze {
namespace {

// No cap until an image sets one: the last shipped path of the list.
WalkPath cap = static_cast<WalkPath>(kShippedWalkPathCount - 1);

// The images without a C library (Normlib.dll) use this too, hence no strcmp.
bool same_text(const char *a, const char *b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

} // namespace

bool walk_path_named(const char *name, WalkPath *path) {
  for (int p = 0; p < kShippedWalkPathCount; ++p) {
    if (same_text(name, kWalkPathNames[p])) {
      *path = static_cast<WalkPath>(p);
      return true;
    }
  }
  return false;
}

bool cap_walk_paths_at(const char *name) {
  if (*name == '\0') {
    return true;
  }
  WalkPath named = cap;
  if (!walk_path_named(name, &named)) {
    return false;
  }
  cap = named;
  return true;
}

// The list is in the order of WalkPath, so the allowed paths are a prefix of
// it, and the plain walk, first in every list, is always among them; the
// test paths, after every shipped one, are never allowed.
WalkPath capped_fastest(const WalkPathList &paths) {
  WalkPath fastest = paths.paths[0];
  for (const WalkPath path : paths) {
    if (!test_path(path) && static_cast<int>(path) <= static_cast<int>(cap)) {
      fastest = path;
    }
  }
  return fastest;
}

} // namespace utrapeze
