#!/usr/bin/env bash
# Builds everything (native, sanitizers, Windows, AArch64) and runs every
# test. Each build is tested even when an earlier one failed, so every
# summary shows; the exit status is non-zero when any build or test failed.
# The native build comes first: the Windows and AArch64 builds compare their
# libraries' bits with its.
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
# (A server left running in the prefix makes wineserver -p fail; it serves
# as well.)
wineserver -p </dev/null >/dev/null 2>&1 || true
"$top/scripts/wine-run" cmd /c exit </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k 2>/dev/null || true' EXIT

failed=()
for preset in native sanitize windows aarch64; do
  echo "== $preset"
  if ! cmake --preset "$preset" >/dev/null || ! cmake --build --preset "$preset" -j "$jobs"; then
    failed+=("$preset (build)")
    continue
  fi
  # No test is run again as a whole: a Windows run that Wine lost (status 1
  # with nothing written, or 127 after glibc's dl-fini assertion at Wine's
  # exit) is recognised and run once more, with a note, by the runner of
  # that one program run (tests/support/harness/lost_runs.py and
  # wine_test_run.py), so a genuine intermittent failure of the system still
  # fails its test.
  ctest --preset "$preset" -j "$jobs" || failed+=("$preset (tests)")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "== failed: ${failed[*]}"
  exit 1
fi
