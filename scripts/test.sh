#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: each test
# program is one CTest test, its tests in one process, shuffled with a fixed
# seed (tests/run-program.sh prints it, and on a failure the command that
# runs the same order again). The programs that need a display (label "gl")
# each get a virtual X server of their own, so all programs run side by side.
#   scripts/test.sh [ctest options...]   e.g. -L core, -R test_device
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" build
cd "$root/build"
export ALSOFT_DRIVERS=null
# No test reaches the display of the session it was started from.
unset DISPLAY
ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" --timeout 1800 "$@"
