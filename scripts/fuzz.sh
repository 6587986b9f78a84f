#!/usr/bin/env bash
# Runs the libFuzzer targets of the sanitizer build, all in parallel, for
# SECONDS each (default 600), each from a fresh copy of its committed seed
# corpus tests/<subsystem>/fuzz/corpus/<target>/, and prints one line per
# target: executions, edges covered by the seed corpus and at the end, and
# findings. Exits non-zero when any target found something (a crash, a leak,
# a timeout, running out of memory, a sanitizer report, a violated property),
# when a target's seed corpus covers fewer than QP_FUZZ_MIN_SEED_EDGES edges
# (default 150: a target that its corpus does not drive into the code under
# test mostly fuzzes its own harness), or when a target did not run.
#
# usage: scripts/fuzz.sh [SECONDS] [TARGET...]
#   TARGET  the targets to run (default: every *_fuzz program of the build)
# environment:
#   QP_FUZZ_BUILD  the sanitizer build folder; when unset, build/sanitize is
#                  configured and built first
#   QP_FUZZ_OUT    where each target's corpus copy, log and findings go
#                  (default build/fuzz/<target>/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
[ $# -gt 0 ] && shift
min_seed_edges=${QP_FUZZ_MIN_SEED_EDGES:-150}
out=${QP_FUZZ_OUT:-$top/build/fuzz}

if [ -z "${QP_FUZZ_BUILD:-}" ]; then
  "$top/scripts/setup.sh"
  (cd "$top" && cmake --preset sanitize >/dev/null && cmake --build --preset sanitize -j "$(nproc)" >/dev/null)
  build=$top/build/sanitize
else
  build=$QP_FUZZ_BUILD
fi

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(find "$build" -path '*/CMakeFiles' -prune -o -type f -perm -u+x \
    -name '*_fuzz' -printf '%f\n' | sort)
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no *_fuzz program in $build" >&2
  exit 1
fi

program_of() {
  find "$build" -path '*/CMakeFiles' -prune -o -type f -perm -u+x -name "$1" -print | head -n 1
}
seed_corpus_of() {
  find "$top/tests" -type d -path "*/fuzz/corpus/$1" | head -n 1
}

# Start every target; its exit status is kept in its folder.
for name in "${targets[@]}"; do
  work=$out/$name
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/findings"
  program=$(program_of "$name")
  seeds=$(seed_corpus_of "$name")
  if [ -z "$program" ]; then
    echo "fuzz: no program $name in $build" >"$work/log"
    echo 1 >"$work/status"
    continue
  fi
  [ -n "$seeds" ] && cp -r "$seeds/." "$work/corpus/"
  (
    status=0
    # -max_len follows the largest seed (at least 4096 bytes).
    "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/findings/" "$work/corpus" \
      >"$work/log" 2>&1 || status=$?
    echo "$status" >"$work/status"
  ) &
done
wait

failed=0
printf '%-22s %14s %11s %9s  %s\n' target executions seed-edges end-edges findings
for name in "${targets[@]}"; do
  work=$out/$name
  status=$(cat "$work/status")
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  seed_edges=$(sed -n 's/.*INITED cov: \([0-9]*\).*/\1/p' "$work/log" | head -n 1)
  end_edges=$(sed -n 's/^#[0-9]*.* cov: \([0-9]*\).*/\1/p' "$work/log" | tail -n 1)
  findings=$(find "$work/findings" -type f | wc -l)
  verdict=""
  if [ "$status" != 0 ] || [ "$findings" -gt 0 ]; then
    verdict="FOUND (exit status $status; inputs in $work/findings, log $work/log)"
  elif [ -z "$seed_edges" ] || [ "$seed_edges" -lt "$min_seed_edges" ]; then
    verdict="UNGUIDED (seed corpus below $min_seed_edges edges; log $work/log)"
  fi
  [ -n "$verdict" ] && failed=1
  printf '%-22s %14s %11s %9s  %s %s\n' "$name" "${executions:-?}" "${seed_edges:-?}" \
    "${end_edges:-?}" "$findings" "$verdict"
done
exit $failed
