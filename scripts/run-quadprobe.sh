#!/usr/bin/env bash
# Builds Quadprobe.exe and runs it under Wine, attached to this terminal.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
cd "$top"
cmake --preset windows >/dev/null
cmake --build --preset windows --target Quadprobe >/dev/null
exec "$top/scripts/wine-run" "$top/build/windows/quadprobe/Quadprobe.exe"
