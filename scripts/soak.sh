#!/usr/bin/env bash
# The long soak: N remote callers at once on one game directory for several
# days (faketime), every visit replayed in a model of the rules; the files are
# checked after every day and the counts printed at the end.
#   bash scripts/soak.sh [NODES] [DAYS] [START] [SEED]
#   defaults: 16 nodes, 14 days from 2026-04-25 (a month's end inside), a
#   random seed (printed; give it again to replay a run)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >/dev/null
export ZAV_SOAK_NODES="${1:-16}"
export ZAV_SOAK_DAYS="${2:-14}"
export ZAV_SOAK_START="${3:-2026-04-25}"
[ -n "${4:-}" ] && export ZAV_SOAK_SEED="$4"
exec build/tests/soak/soak_test --gtest_filter='Soak.*'
