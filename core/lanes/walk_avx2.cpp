// The avx2 path's walk and lane densities.
#include "core/lanes/lanes_avx2.h"
// After the path's lane shape:
#include "core/lanes/walk_lanes.h"

UTRAPEZE_LANE_PATH(avx2)
