#!/usr/bin/env bash
# Builds, prepares a demo game directory in scratch/demo and starts a local logon.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/build.sh" zavkeno zavsetup
demo="$top/scratch/demo"
mkdir -p "$demo/bull" "$demo/node1"
# The instructions follow the ones in dist/ whenever those are newer.
cp -u "$top/dist/ZAVKENO.HLP" "$demo/ZAVKENO.HLP"
if [ ! -f "$demo/ZAVKENO.CFG" ]; then
  printf '%s\r\n' GAP "$demo/node1" "Demo BBS" "Demo Sysop" 0 \
    "$demo/bull/KENO.ASC" "$demo/bull/KENO.ANS" 4 2 5 YES "Another Game By ZAV Software" \
    > "$demo/ZAVKENO.CFG"
fi
cd "$demo"
exec "$top/build/zavkeno" ZAVKENO.CFG /L
