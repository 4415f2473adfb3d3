#!/usr/bin/env bash
# Start-up of the real launcher on a build's boot data root, under Xvfb: the
# time from starting the launcher to its first presented frame and to its
# first title frame (the first frame presented once the game's log shows the
# first level entered; the views present nothing before it), and its
# resident memory 10 s after the start. The baseline is bench/StartUpBare: a
# toolkit window filling the screen with a GL view of the same attributes,
# the archive entries that the launcher's log shows read before its title
# frame (in its first run) read and inflated the same way, one frame
# presented; started and stamped the same way (a preloaded shim stamps the
# buffer swaps). Runs alternate between the two programs. Figures as the
# other benchmarks: a Release build, each program pinned to one core, medians
# of five runs; the ratio is the launcher's title frame over the baseline's
# frame.
#   bench/StartUp.sh <build folder> [runs] [core]
# The build folder holds launcher/launcher, bench/StartUpBare and Data/
# (targets launcher, StartUpBare and boot_data). Needs Xvfb and a C
# compiler.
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

# One start of a program ($1: launcher or bare) in the home folder $2:
# "<first frame s> <title frame s> <resident kB after 10 s>"; for the
# baseline its one frame is both.
run() {
  local kind=$1 home=$2 start pid kb log="$2/DorvelkinSavegame/Game.log"
  mkdir -p "$home"
  start=$(date +%s.%N)
  if [ "$kind" = launcher ]; then
    (cd "$build" && exec env -u GDK_BACKEND DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
       ALSOFT_DRIVERS=null SWAP_STAMPS="$home/stamps" SWAP_MARK="$log" \
       LD_PRELOAD="$work/stamp.so" taskset -c "$core" ./launcher/launcher >/dev/null 2>&1) &
  else
    (cd "$build" && exec env -u GDK_BACKEND DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
       SWAP_STAMPS="$home/stamps" LD_PRELOAD="$work/stamp.so" \
       taskset -c "$core" ./bench/StartUpBare "$work/entries" >/dev/null 2>"$home/errors") &
  fi
  pid=$!
  sleep 10
  kb=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  python3 - "$kind" "$home/stamps" "$log" "$start" "${kb:-0}" <<'PY'
import re, sys
kind, stamps, log, start, kb = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[5]
try:
    frames = [line.split() for line in open(stamps)]
except OSError:
    frames = []
first = title = float("nan")
if frames:
    first = float(frames[0][0]) - start
    if kind == "bare":
        title = first
    else:
        text = open(log, "rb").read()
        m = re.search(rb"\[I\]: Go2Level: <[^\n]*\n", text)
        for t, size in frames:
            if m and int(size) >= m.end():
                title = float(t) - start
                break
print("%.3f %.3f %s" % (first, title, kb))
PY
}

lfirst=() ; ltitle=() ; lrss=() ; bfirst=() ; brss=()
for i in $(seq "$runs"); do
  read -r first title kb < <(run launcher "$work/home$i")
  echo "launcher run $i: first frame ${first} s, title frame ${title} s, resident after 10 s $((kb / 1024)) MB"
  lfirst+=("$first"); ltitle+=("$title"); lrss+=("$kb")
  if [ "$i" = 1 ]; then
    # The entries read before the title frame, in the order they were read.
    python3 - "$work/home1/stamps" "$work/home1/DorvelkinSavegame/Game.log" > "$work/entries" <<'PY'
import re, sys
text = open(sys.argv[2], "rb").read()
m = re.search(rb"\[I\]: Go2Level: <[^\n]*\n", text)
sizes = [int(line.split()[1]) for line in open(sys.argv[1])]
mark = next((s for s in sizes if m and s >= m.end()), -1)
if mark < 0:
    sys.exit("the launcher presented no title frame")
for name in re.findall(rb"^\[I\]: (/[^:\n]*): reading [0-9]+ bytes", text[:mark], re.M):
    print(name.decode())
PY
    echo "entries read before the title frame: $(wc -l < "$work/entries")"
  fi
  read -r first title kb < <(run bare "$work/bare$i")
  if [ -s "$work/bare$i/errors" ]; then cat "$work/bare$i/errors" >&2; exit 1; fi
  echo "bare window run $i: frame ${first} s, resident after 10 s $((kb / 1024)) MB"
  bfirst+=("$first"); brss+=("$kb")
done
python3 - "${lfirst[*]}" "${ltitle[*]}" "${lrss[*]}" "${bfirst[*]}" "${brss[*]}" <<'PY'
import statistics, sys
lf, lt, lr, bf, br = ([float(x) for x in a.split()] for a in sys.argv[1:6])
m = statistics.median
print("median launcher: first frame %.3f s, title frame %.3f s, resident after 10 s %.1f MB" % (m(lf), m(lt), m(lr) / 1024))
print("median bare window: frame %.3f s, resident after 10 s %.1f MB" % (m(bf), m(br) / 1024))
print("title frame, launcher over bare window: %.2fx" % (m(lt) / m(bf)))
PY
