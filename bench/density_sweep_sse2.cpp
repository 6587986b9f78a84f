// The densities alone of the sse2 path, for the benchmarks.
#include "core/lanes/lanes_sse2.h"
// After the path's lane shape:
#include "bench/density_sweep.h"

UTRAPEZE_DENSITY_SWEEP(sse2, kSse2)
