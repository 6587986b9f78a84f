#!/usr/bin/env bash
# Builds the Windows preset and writes the release zip,
# build/dist/Quadprobe-<version>-win64.zip, with CPack's ZIP generator. The
# version is the one in the top CMakeLists.txt.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
cd "$top"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)"
# CPack stages the install in its own folder of the build tree; only the zip
# goes to build/dist.
rm -rf build/windows/package
cpack --config build/windows/CPackConfig.cmake >/dev/null
mkdir -p build/dist
for zip in build/windows/package/Quadprobe-*-win64.zip; do
  cp "$zip" build/dist/
  echo "package: build/dist/$(basename "$zip")"
done
