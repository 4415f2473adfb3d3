#!/usr/bin/env bash
# Configures and builds one build folder.
#   scripts/build.sh [folder] [extra cmake options...]
# The compiler cache (ccache) takes this checkout as its base folder and
# leaves the working folder out of its hashes: the paths below the checkout
# are compared as relative ones, so a clone in another folder gets what
# earlier builds of any clone on this machine left in the cache.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build}; shift || true
jobs=$(nproc 2>/dev/null || echo 2)
export CCACHE_BASEDIR=$root
export CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$root/$dir" -G Ninja -DDORVELKIN_WERROR=ON "$@" >/dev/null
cmake --build "$root/$dir" -j "$jobs"
