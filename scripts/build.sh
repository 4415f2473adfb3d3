#!/usr/bin/env bash
# Configures and builds one build folder.
#   scripts/build.sh [folder] [extra cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build}; shift || true
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$root/$dir" -G Ninja -DDORVELKIN_WERROR=ON "$@" >/dev/null
cmake --build "$root/$dir" -j "$jobs"
