// The densities alone of the avx2 path, for the benchmarks.
#include "core/lanes/lanes_avx2.h"
// After the path's lane shape:
#include "bench/density_sweep.h"

UTRAPEZE_DENSITY_SWEEP(avx2, kAvx2)
