#!/usr/bin/env bash
# Start-up of the real launcher on a build's boot data root, under Xvfb:
# the time from starting the launcher to its first presented frames (the
# first buffer swaps, stamped by a preloaded shim), and its resident memory
# 10 s after the start. Figures as the other benchmarks: a Release build,
# the launcher pinned to one core, medians of five runs.
#   bench/StartUp.sh <build folder> [runs] [core]
# The build folder holds launcher/launcher and Data/ (targets launcher and
# boot_data). Needs Xvfb and a C compiler.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
runs=${2:-5}
core=${3:-4}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -shared -fPIC -O2 -o "$work/stamp.so" "$here/StartUpSwapStamp.c" -ldl

display=:$((150 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1.5

firsts=() ; rss=()
for i in $(seq "$runs"); do
  home="$work/home$i"
  mkdir -p "$home"
  start=$(date +%s.%N)
  (cd "$build" && exec env -u GDK_BACKEND DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
     ALSOFT_DRIVERS=null SWAP_STAMPS="$home/stamps" LD_PRELOAD="$work/stamp.so" \
     taskset -c "$core" ./launcher/launcher >/dev/null 2>&1) &
  launcher=$!
  sleep 10
  kb=$(awk '/^VmRSS/ {print $2}' "/proc/$launcher/status" 2>/dev/null || echo 0)
  kill "$launcher" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true
  first=$(sed -n 1p "$home/stamps" 2>/dev/null || true)
  seconds=$(python3 -c "print('%.3f' % (float('${first:-nan}') - $start))")
  echo "run $i: first frame ${seconds} s, resident after 10 s $((kb / 1024)) MB"
  firsts+=("$seconds"); rss+=("$kb")
done
python3 - "${firsts[*]}" "${rss[*]}" <<'PY'
import statistics, sys
firsts = [float(x) for x in sys.argv[1].split()]
rss = [int(x) / 1024 for x in sys.argv[2].split()]
print("median: first frame %.3f s, resident after 10 s %.1f MB" % (statistics.median(firsts), statistics.median(rss)))
PY
