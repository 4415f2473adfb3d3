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

work=$(mktemp -d "${TMPDIR:-/tmp}/dvksoak.XXXXXX")
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
for _ in $(seq 1 300); do
  [ -s "$work/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
number=$(tr -dc 0-9 < "$work/display")
if [ -z "$number" ]; then
  echo "soak: the X server did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number"
unset XAUTHORITY
"$monkey" "$@"
