#!/usr/bin/env bash
# Builds, prepares a demo game directory in scratch/demo and starts a local logon.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/build.sh"
demo="$top/scratch/demo"
mkdir -p "$demo/bull"
[ -f "$demo/ZAVKENO.HLP" ] || cp "$top/dist/ZAVKENO.HLP" "$demo/" 2>/dev/null || true
[ -f "$demo/bull/.keep" ] || : > "$demo/bull/.keep"
if [ ! -f "$demo/ZAVKENO.CFG" ]; then
  printf '%s\r\n' GAP "$demo/node1" "Demo BBS" "Demo Sysop" 0 \
    "$demo/bull/KENO.ASC" "$demo/bull/KENO.ANS" 4 2 5 YES "Another Game By ZAV Software" \
    > "$demo/ZAVKENO.CFG"
fi
cd "$demo"
exec "$top/build/zavkeno" ZAVKENO.CFG /L
