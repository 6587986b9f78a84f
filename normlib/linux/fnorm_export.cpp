// libnormlib.so's one export and what loading it does.
//
// fnorm is the core's FNORM under the name the header declares. Loading
// finds the walk paths the CPU runs, once, so that fnorm only reads them;
// it sets no locale and no control word, and nothing here writes to any
// stream.
#include "normlib/include/normlib.h"

#include "core/dispatch/cpu_features.h"
#include "core/utrapeze.h"

namespace {

// Run by the dynamic loader when the library is loaded, before any caller
// can reach fnorm.
[[gnu::constructor]] void detect_walk_paths_at_load() {
  utrapeze::detect_cpu_walk_paths();
}

} // namespace

extern "C" double fnorm(double q) {
  return FNORM(q);
}
