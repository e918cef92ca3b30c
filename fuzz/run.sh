#!/usr/bin/env bash
# Runs every built fuzz target for a while on its seeds and on the corpus it grew before.
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
# With FUZZ_PARALLEL=1 the targets run side by side instead of one after another.
# The per-input time-out is generous because a busy shared machine can stall a process for
# tens of seconds (FUZZ_TIMEOUT sets it); a real hang still shows.
# Prints the executions per target and ends with "fuzz: N passed, M failed"; exits non-zero
# when a target found a fault (its input is kept as BUILD_DIR/fuzz-work/<target>/crash-*).
set -uo pipefail

build=$(realpath "${1:-build-fuzz}")
seconds=${2:-60}
shift 2 || true
root=$(cd "$(dirname "$0")/.." && pwd)
real="$root/tests/fixtures/real"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for bin in "$build"/fuzz-bin/fuzz_*; do
    [ -f "$bin" ] && [ -x "$bin" ] && targets+=("$(basename "$bin" | sed 's/^fuzz_//')")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $build/fuzz-bin (build them with: make fuzz-build)" >&2
  exit 1
fi

# Real-shaped files from the fixtures join each target's own seeds.
fixture_seeds() {
  case $1 in
    model_metadata)
      ls "$root"/tests/fixtures/models/*.vtube.json "$root"/tools/fake-vts/models/*/*.vtube.json \
         "$real"/vtube/*.json 2>/dev/null ;;
    vdf_paths)
      ls "$root"/tests/fixtures/models/*.vdf "$real"/vdf/* 2>/dev/null ;;
    load_config | apply_import)
      ls "$root"/tests/fixtures/state/*.json 2>/dev/null ;;
  esac
}

run_one() {
  local t=$1 work="$build/fuzz-work/$1"
  mkdir -p "$work/corpus" "$work/seeds"
  rm -f "$work"/seeds/*
  cp "$root"/fuzz/seeds/"$t"/* "$work/seeds/" 2>/dev/null
  for f in $(fixture_seeds "$t"); do
    [ -f "$f" ] && cp "$f" "$work/seeds/"
  done
  "$build/fuzz-bin/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -timeout="${FUZZ_TIMEOUT:-120}" \
    -rss_limit_mb=4096 -artifact_prefix="$work/" "$work/corpus" "$work/seeds" \
    >"$work/log" 2>&1
  echo $? >"$work/status"
}

if [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
  for t in "${targets[@]}"; do run_one "$t" & done
  wait
else
  for t in "${targets[@]}"; do run_one "$t"; done
fi

passed=0
failed=0
for t in "${targets[@]}"; do
  work="$build/fuzz-work/$t"
  execs=$(awk '/stat::number_of_executed_units/ {print $2}' "$work/log" | tail -1)
  corpus=$(ls "$work/corpus" | wc -l)
  if [ "$(cat "$work/status")" = 0 ]; then
    passed=$((passed + 1))
    echo "fuzz_$t: ${execs:-?} executions in ${seconds} s, corpus $corpus, no fault"
  else
    failed=$((failed + 1))
    echo "fuzz_$t: FAULT after ${execs:-?} executions; the end of its log:"
    tail -40 "$work/log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ $failed -eq 0 ]
