#!/bin/sh
# Starts ZAV Keno in its game directory, the one that holds ZAVKENO.CFG,
# ZAVKENO.HLP, the player file, the high score file and the node logs.
# Every argument is passed on: the BBS's own options (/L, --stdio,
# --socket=N, --drop=DIR ...) go after this script.
#
# The game directory is ZAVKENO_DIR when it is set, else the directory that
# holds this script or the link to it that was run: copy or link the script into the game directory.
# The game is the zavkeno beside the script (a hand copy), else the one
# installed with the script (PREFIX/games for PREFIX/share/zavkeno), else
# /usr/games/zavkeno.
here=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd) || exit 1
lies=$(dirname -- "$(readlink -f -- "$0")")

runnable() { [ -f "$1" ] && [ -x "$1" ]; }

installed=false
if runnable "$here/zavkeno"; then
    game=$here/zavkeno
elif runnable "$lies/../../games/zavkeno"; then
    game=$(CDPATH='' cd -- "$lies/../../games" && pwd -P)/zavkeno
    installed=true
elif runnable /usr/games/zavkeno; then
    game=/usr/games/zavkeno
else
    echo "zavkeno.sh: zavkeno is neither beside this script nor installed" >&2
    exit 1
fi

cd -- "${ZAVKENO_DIR:-$here}" || exit 1
if $installed && [ "$(pwd -P)" = "$lies" ]; then
    # The installed copy started where it lies: no place for the game's files.
    echo "zavkeno.sh: $(pwd) is not a game directory; link this script into the game directory or set ZAVKENO_DIR" >&2
    exit 1
fi
exec "$game" ZAVKENO.CFG "$@"
