#!/usr/bin/env bash
# Runs every fuzz harness of a fuzzing build (-DHAVOC_FUZZ=ON, as scripts/test.sh --sanitize
# makes it) for a bounded time, a few at a time, seeded from its regression cases and the shipped
# content. Fails when any harness finds a crash, a sanitizer report, a leak or a hang; the input
# is kept in <build>/fuzz/<harness>/ and, once fixed, belongs in tests/fuzz/corpus/<harness>/.
#   scripts/fuzz.sh [BUILD_DIR] [SECONDS_EACH]     (defaults: build-asan, 60)
#   FUZZ_JOBS=N  how many harnesses run at once (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}
seconds=${2:-60}
jobs=${FUZZ_JOBS:-2}
list="$build/fuzz-harnesses.txt"
if [ ! -f "$list" ] || [ ! -x "$build/tests/fuzz/fuzz_scene" ]; then
  echo "fuzz: $build is not a fuzzing build (configure it with -DHAVOC_FUZZ=ON)" >&2
  exit 2
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
out="$build/fuzz"
mkdir -p "$out"

# One harness: new inputs go to a scratch folder, never into the source tree.
run() {
  local name=$1 corpus=$2
  shift 2
  local dirs=() files=()
  for s in "$@"; do
    if [ -d "$s" ]; then dirs+=("$s"); else files+=("$s"); fi
  done
  local work="$out/$name"
  rm -rf "$work"
  mkdir -p "$work/new"
  local seeds=()
  if [ ${#files[@]} -gt 0 ]; then
    local joined
    joined=$(IFS=,; echo "${files[*]}")
    seeds=(-seed_inputs="$joined")
  fi
  "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 \
    -dict=tests/fuzz/content.dict -artifact_prefix="$work/" -print_final_stats=1 "${seeds[@]}" \
    "$work/new" "$corpus" "${dirs[@]}" >"$work/log" 2>&1
}

names=()
pids=()
failed=()
finish() {  # waits for the harness at index $1 and reports it
  local i=$1 rc=0
  wait "${pids[$i]}" || rc=$?
  local name=${names[$i]} work="$out/${names[$i]}"
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  if [ $rc -eq 0 ]; then
    echo "fuzz: $name: ${runs:-?} runs in ${seconds} s, no finding"
  else
    failed+=("$name")
    echo "fuzz: $name: FINDING after ${runs:-?} runs (exit $rc); input and log in $work/" >&2
    grep -E "ERROR|SUMMARY|runtime error|==[0-9]+==|Test unit written" "$work/log" | head -20 >&2 || true
  fi
}

running=()
while read -r name corpus seeds; do
  [ -n "$name" ] || continue
  # shellcheck disable=SC2086
  run "$name" "$corpus" $seeds &
  names+=("$name")
  pids+=($!)
  running+=($((${#pids[@]} - 1)))
  if [ ${#running[@]} -ge "$jobs" ]; then
    finish "${running[0]}"
    running=("${running[@]:1}")
  fi
done <"$list"
for i in "${running[@]}"; do finish "$i"; done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: ${#names[@]} harnesses, no finding"
