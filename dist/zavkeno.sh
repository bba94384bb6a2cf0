#!/bin/sh
# Starts ZAV Keno from its game directory, where the player file, the high
# score file and the node logs live. Every argument is passed on: the BBS's
# own options (/L, --stdio, --socket=N, --drop=DIR ...) go after this script.
# Set ZAVKENO_DIR when the game is not installed in /opt/zavkeno.
dir="${ZAVKENO_DIR:-/opt/zavkeno}"
cd "$dir" || exit 1
exec ./zavkeno ZAVKENO.CFG "$@"
