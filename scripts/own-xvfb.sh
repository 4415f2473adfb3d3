# Shell functions, sourced by the scripts that run a program on an X server
# of its own (tests/run-program.sh, tools/monkey/run-soak.sh): Xvfb,
# 1280x1024x24, on a display number the server picks itself, so such
# programs run side by side and no program sees another's windows or keys.
#   own_work_folder PREFIX  makes the folder $work (mktemp under TMPDIR, or
#                           /tmp) and sets the traps: at exit the server,
#                           when one was started, stops and the folder goes;
#                           INT and TERM exit with 130.
#   start_own_xvfb NAME     starts the server ($server), waits until it
#                           accepts clients and exports its DISPLAY
#                           (XAUTHORITY unset); when it does not start, says
#                           so under NAME with the server's log on stderr
#                           and returns 1.

own_work_folder() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  server=
  trap own_xvfb_cleanup EXIT
  trap 'exit 130' INT TERM
}

own_xvfb_cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$work"
}

start_own_xvfb() {
  # Xvfb writes the number of the display it opened on descriptor 3 once it
  # accepts clients.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  server=$!
  for _ in $(seq 1 300); do
    [ -s "$work/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  local number
  number=$(tr -dc 0-9 < "$work/display")
  if [ -z "$number" ]; then
    echo "$1: the X server did not start:" >&2
    cat "$work/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$number"
  unset XAUTHORITY
}
