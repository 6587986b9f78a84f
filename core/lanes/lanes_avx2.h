#pragma once
// The four-lane path's instruction set and lane shape, for the files that
// build the lane code for it (the walk, and the benchmarks' densities alone):
// AVX2 and only that (no FMA), four lanes, six vectors a group.
#define UTRAPEZE_LANES_TARGET __attribute__((target("avx2")))
#define UTRAPEZE_LANES_WIDTH 4
#define UTRAPEZE_LANES_VECTORS 6
