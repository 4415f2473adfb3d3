#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test. Tests that need
# a display (label "gl") run inside a virtual X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" build
cd "$root/build"
export ALSOFT_DRIVERS=null
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" --timeout 300
