#!/usr/bin/env bash
# Installs what the build and the tests need, if it is missing, and prepares the
# private Wine prefix in the build tree. Idempotent and quiet on a second run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  cmake ninja-build g++ clang clang-tools-14 libclang-rt-14-dev clang-format llvm lld pkgconf
  googletest libgtest-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 python3 python3-mpmath python3-matplotlib
  python3-numpy python3-dev python3-venv python3-pip python3-setuptools python3-wheel
  python3-build python3-mypy python3-dask python3-distributed valgrind
  openjdk-17-jdk-headless qemu-user sollya gappa libsimde-dev
  g++-aarch64-linux-gnu
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# One Wine prefix per build tree, created once here so that no test pays for it.
. "$top/scripts/wine-env.sh"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "setup: creating Wine prefix in $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi
