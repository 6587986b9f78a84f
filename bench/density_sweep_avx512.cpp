// The densities alone of the avx512 path, for the benchmarks.
#include "core/lanes/lanes_avx512.h"
// After the path's lane shape:
#include "bench/density_sweep.h"

UTRAPEZE_DENSITY_SWEEP(avx512, kAvx512)
