#!/usr/bin/env bash
# Builds everything (native, sanitizers, Windows) and runs every test. Each
# build is tested even when an earlier one failed, so every summary shows;
# the exit status is non-zero when any build or test failed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
cd "$top"
jobs=$(nproc)

# One wineserver for the whole run: every Wine test then starts in tens of
# milliseconds instead of bringing up a fresh server and its services.
export WINEPREFIX="$top/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT

failed=()
for preset in native sanitize windows; do
  echo "== $preset"
  if ! cmake --preset "$preset" >/dev/null || ! cmake --build --preset "$preset" -j "$jobs"; then
    failed+=("$preset (build)")
    continue
  fi
  ctest --preset "$preset" -j "$jobs" || failed+=("$preset (tests)")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "== failed: ${failed[*]}"
  exit 1
fi
