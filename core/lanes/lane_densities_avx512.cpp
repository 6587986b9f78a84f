// The avx512 path's lane densities, for the tests.
#include "core/lanes/lanes_avx512.h"
// After the path's lane shape:
#include "core/lanes/walk_lanes.h"

UTRAPEZE_LANE_DENSITIES(avx512)
