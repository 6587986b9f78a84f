#!/usr/bin/env bash
# Builds the Windows preset and writes the release, build/dist/Quadprobe-
# <version>-win64.zip (the version is the one in the top CMakeLists.txt) and
# build/dist/SHA256SUMS beside it, with scripts/make_release.py: the zip is
# byte for byte the same from every build of one commit.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
cd "$top"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)"
rm -rf build/dist
python3 scripts/make_release.py build/windows build/dist
