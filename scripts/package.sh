#!/usr/bin/env bash
# Builds the Debian package into build/package/ and checks it with lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh zavkeno zavsetup zav_dist_docs
rm -f build/package/zavkeno_*.deb
cpack -G DEB --config build/CPackConfig.cmake -B build/package
lintian --fail-on error build/package/zavkeno_*.deb
ls build/package/zavkeno_*.deb
