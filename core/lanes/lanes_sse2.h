#pragma once
// The two-lane path's instruction set and lane shape, for the files that
// build the lane code for it (the walk, and the benchmarks' densities alone):
// SSE2, which every x86-64 CPU has, two lanes, eight vectors a group.
#define UTRAPEZE_LANES_TARGET
#define UTRAPEZE_LANES_WIDTH 2
#define UTRAPEZE_LANES_VECTORS 8
