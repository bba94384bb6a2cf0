#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for a bounded time,
# starting from its seeds in fuzz/corpus/<target>/. Prints the executions and
# crashes of every target and a total; exits 1 when any target crashed.
#   FUZZ_SECONDS=60   seconds per target
#   FUZZ_TARGETS="keno visit"  some of them (default: every fuzz/<target>_fuzz.cpp)
#   FUZZ_JOBS=N       targets run at the same time (default: half the cores, at most 6)
# What a run finds is kept in build-fuzz/corpus-work/<target>/ (new inputs) and
# build-fuzz/artifacts/<target>/ (the inputs that crashed, to replay with
# build-fuzz/fuzz/fuzz_<target> FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
bash scripts/install-deps.sh
seconds="${FUZZ_SECONDS:-60}"
all_targets="$(cd fuzz && ls ./*_fuzz.cpp | sed 's|^\./||; s|_fuzz\.cpp$||' | tr '\n' ' ')"
targets="${FUZZ_TARGETS:-$all_targets}"
cores="$(nproc)"
jobs="${FUZZ_JOBS:-$(( cores / 2 > 6 ? 6 : (cores / 2 < 1 ? 1 : cores / 2) ))}"
build="$root/build-fuzz"

cmake -S . -B "$build" -DZAV_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" --target fuzz_all

# Scratch directories of the targets; a crashed run cannot remove its own.
scratch_base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_base=/dev/shm
ZAV_FUZZ_TMP="$(mktemp -d "$scratch_base/zav-fuzz-run-XXXXXX")"
export ZAV_FUZZ_TMP
trap 'rm -rf "$ZAV_FUZZ_TMP"' EXIT

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# The targets change into a scratch directory of their own, so every path
# given to libFuzzer is absolute.
run_target() {
  local t="$1" work="$build/corpus-work/$1" art="$build/artifacts/$1/"
  mkdir -p "$work" "$art"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$art" "$work" "$root/fuzz/corpus/$t" \
    >"$build/fuzz-$t.log" 2>&1 || true
}

stamp="$build/fuzz-run.stamp"
touch "$stamp"
running=0
for t in $targets; do
  [ -f "fuzz/${t}_fuzz.cpp" ] || { echo "no such fuzz target: $t" >&2; exit 2; }
  run_target "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

total_runs=0
total_crashes=0
for t in $targets; do
  log="$build/fuzz-$t.log"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  runs="${runs:-0}"
  # A crash ends the run early and leaves its input behind.
  crashes="$(find "$build/artifacts/$t" -type f -newer "$stamp" \
      \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)"
  if [ "$crashes" -eq 0 ] && grep -qE '^==[0-9]+==ERROR|^SUMMARY: ' "$log"; then crashes=1; fi
  printf '%-10s %10s executions %4s crashes\n' "$t" "$runs" "$crashes"
  if [ "$crashes" -ne 0 ]; then
    grep -m1 -E 'runtime error|ERROR: |fuzz check failed' "$log" | sed 's/^/           /' || true
  fi
  total_runs=$((total_runs + runs))
  total_crashes=$((total_crashes + crashes))
done
printf '%-10s %10s executions %4s crashes\n' "total" "$total_runs" "$total_crashes"
[ "$total_crashes" -eq 0 ]
