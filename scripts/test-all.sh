#!/usr/bin/env bash
# Builds everything (native, sanitizers, Windows) and runs every test. Each
# build is tested even when an earlier one failed, so every summary shows;
# the exit status is non-zero when any build or test failed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
cd "$top"
jobs=$(nproc)

# One wineserver and one set of Wine's own services for the whole run, both
# started here with no test's output attached: every Wine test then starts in
# tens of milliseconds, and no long-lived Wine process holds a pipe that ctest
# reads a test's output from (it would wait for that pipe to close).
. "$top/scripts/wine-env.sh"
wineserver -p </dev/null >/dev/null 2>&1
"$top/scripts/wine-run" cmd /c exit </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k 2>/dev/null || true' EXIT

failed=()
for preset in native sanitize windows; do
  echo "== $preset"
  if ! cmake --preset "$preset" >/dev/null || ! cmake --build --preset "$preset" -j "$jobs"; then
    failed+=("$preset (build)")
    continue
  fi
  repeat=()
  # Under heavy parallel load Wine 8 now and then loses a run that is not the
  # program's doing: the process ends with status 1 before writing anything,
  # or ends with status 127 after all its output when glibc's ld.so asserts
  # in Wine's process exit ("Inconsistency detected by ld.so: dl-fini.c").
  # About one full Windows test run in ten sees one such run; a Windows test
  # that fails is therefore run again, up to twice, and ctest's log keeps
  # every failure.
  [ "$preset" = windows ] && repeat=(--repeat until-pass:3)
  ctest --preset "$preset" -j "$jobs" "${repeat[@]}" || failed+=("$preset (tests)")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "== failed: ${failed[*]}"
  exit 1
fi
