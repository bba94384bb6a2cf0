#!/usr/bin/env bash
# Builds everything and runs every benchmark; each prints its own figures.
#   bash scripts/bench.sh            every benchmark (door_bench waits 30 s)
#   bash scripts/bench.sh door       only those whose name contains "door"
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
pattern="${1:-}"
for b in build/bench/*_bench; do
  [ -x "$b" ] || continue
  name="$(basename "$b")"
  [[ -z "$pattern" || "$name" == *"$pattern"* ]] || continue
  echo "== $name"
  "$b"
done
