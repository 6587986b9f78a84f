// The avx2_certified path's walk and lane densities.
#include "core/certified/lanes_avx2_certified.h"
// After the path's lane shape:
#include "core/certified/certified_lanes.h"

UTRAPEZE_CERTIFIED_PATH(avx2_certified, avx2)
