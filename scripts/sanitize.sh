#!/usr/bin/env bash
# Builds the whole suite with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-sanitize/ and runs every test there. Extra ctest arguments (for
# example -R pattern) are passed on.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="${ZAV_JOBS:-$(nproc)}"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAV_SANITIZE=ON ${ZAV_CMAKE_ARGS:-} >/dev/null
cmake --build build-sanitize -j"$jobs"
# Leaks are faults too; a report fails the test that made it. libfaketime is
# preloaded ahead of the runtime in the date tests, hence the link order.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:verify_asan_link_order=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs" "$@"
