// The densities alone of the avx2_certified path (its exact lane densities,
// in its instruction set and group shape), for the benchmarks.
#include "core/certified/lanes_avx2_certified.h"
// After the path's lane shape:
#include "bench/density_sweep.h"

UTRAPEZE_DENSITY_SWEEP(avx2_certified, kAvx2Certified)
