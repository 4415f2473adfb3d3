#!/usr/bin/env bash
# Runs the soak player as one CTest test, on an X server of its own (Xvfb,
# 1280x1024x24, on a display number the server picks itself), as
# tests/run-program.sh runs the test programs that need a display.
#   tools/monkey/run-soak.sh <monkey> [monkey's options]
# The shuffled rounds of the test programs (DVK_TEST_ROUNDS above 1) skip it
# with exit code 77: a run of the test suite plays it once.
set -uo pipefail
monkey=${1:?usage: run-soak.sh <monkey> [options]}
shift
if [ "${DVK_TEST_ROUNDS:-1}" -gt 1 ]; then
  echo "soak: played once, in the plain run of the tests; skipped in the shuffled rounds"
  exit 77
fi

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/own-xvfb.sh"
own_work_folder dvksoak
start_own_xvfb soak || exit 1
"$monkey" "$@"
