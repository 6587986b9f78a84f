#pragma once
// The eight-lane path's instruction set and lane shape, for the files that
// build the lane code for it (the walk, and the benchmarks' densities alone):
// AVX-512F and what it includes (AVX2 and below; no FMA, and the numeric
// flags keep GCC from contracting), eight lanes, four vectors a group.
#define UTRAPEZE_LANES_TARGET __attribute__((target("avx512f")))
#define UTRAPEZE_LANES_WIDTH 8
#define UTRAPEZE_LANES_VECTORS 4
