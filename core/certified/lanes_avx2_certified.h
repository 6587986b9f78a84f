#pragma once
// The four-lane certified path's instruction set and lane shape: AVX2 with
// FMA (the approximation's fused multiply-adds; the numeric flags keep GCC
// from contracting anything else), four lanes, eight vectors a group.
#define UTRAPEZE_LANES_TARGET __attribute__((target("avx2,fma")))
#define UTRAPEZE_LANES_WIDTH 4
#define UTRAPEZE_LANES_VECTORS 8
