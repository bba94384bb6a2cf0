#!/usr/bin/env bash
# Fault runs on demand: the door killed (kill -9) at random moments of a save
# after a game (KILLS times) and of a month's roll-over (KILLS / 2 times), then
# a full disk and a read-only disk while the record, the high score file, a
# bulletin and the log are written. Prints the counts.
#   bash scripts/faults.sh [KILLS] [SEED]     defaults: 300 kills, seed 1
# The read-only cases need bind mounts (root); they are skipped without.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >/dev/null
export ZAV_FAULT_KILLS="${1:-300}"
export ZAV_FAULT_SEED="${2:-1}"
exec build/tests/soak/faults_test --gtest_filter='Faults.*'
