// The sse2 path's lane densities, for the tests.
#include "core/lanes/lanes_sse2.h"
// After the path's lane shape:
#include "core/lanes/walk_lanes.h"

UTRAPEZE_LANE_DENSITIES(sse2)
