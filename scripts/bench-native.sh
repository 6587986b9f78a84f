#!/usr/bin/env bash
# Builds the native benchmark of the core and runs it: FNORM and each lane
# path of the walk this CPU runs (SSE2, AVX2, AVX-512) against the plain
# reference walk, a chain of dependent additions and the densities alone,
# in ns per step and as ratios (best of 3 repetitions, with their spread).
# Extra arguments go to Google Benchmark; --curve times instead one call of
# each path for q from -40 to 40 (scripts/performance.py plots it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
cd "$top"
cmake --preset native >/dev/null
cmake --build --preset native --target walk_bench
exec "$top/build/native/bench/walk_bench" --benchmark_repetitions=3 --benchmark_min_time=0.3 "$@"
