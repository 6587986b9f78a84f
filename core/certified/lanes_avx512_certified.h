#pragma once
// The eight-lane certified path's instruction set and lane shape: AVX-512F
// (whose fused multiply-add the approximation uses, and the numeric flags
// keep GCC from contracting anything else) with AVX512DQ (vrangepd), eight
// lanes, four vectors a group.
#define UTRAPEZE_LANES_TARGET __attribute__((target("avx512f,avx512dq")))
#define UTRAPEZE_LANES_WIDTH 8
#define UTRAPEZE_LANES_VECTORS 4
