#!/usr/bin/env bash
# Builds the Windows speed program and Normlib.dll, then measures fnorm under
# Wine against the reference walk, a chain of dependent additions and the
# densities alone (5 rounds of at least 0.2 s per row and q, about a minute
# in all). Extra arguments go to the program (--curve: also the cost of one
# call per path for q from -40 to 40, for scripts/performance.py).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
cd "$top"
cmake --preset windows >/dev/null
cmake --build --preset windows --target normlib_speed
exec "$top/scripts/wine-run" "$top/build/windows/bench/wine/normlib_speed.exe" "$@"
