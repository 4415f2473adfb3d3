#!/usr/bin/env bash
# The figures of the benchmarks' table in docs/testing.md, from one run
# anyone can repeat:
#
#   bash bench/Figures.sh [build folder] [passes] [core]
#
# The build folder (default build-release) is a Release build:
#   bash scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DDORVELKIN_GL_TESTS=OFF
# A pass runs each benchmark program of the table once, pinned to the core
# (default 7; taskset -c), five repetitions of each benchmark, keeping their
# medians. The passes (default 3) follow one another; at the end each figure
# is printed with its median pass and its range over the passes, and each
# load ratio with the plain read's time beside it, which tells how fast the
# machine's reads were in that run. The JSON of every pass stays in a
# temporary folder, named at the end. Exit code 1 when a program fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-release}
passes=${2:-3}
core=${3:-7}
case "$build" in /*) ;; *) build=$root/$build ;; esac
[ -d "$build/bench" ] || { echo "Figures.sh: no benchmarks in $build/bench (build it first, see above)" >&2; exit 1; }

# program, and the benchmarks of it the table reads
runs=(
  "SceneFile_bench|^BM_(SceneLoad|ReadSameBytes|SceneLoadOverRead)$"
  "PartitionLoad_bench|^BM_(PartitionLoad|PartitionRawRead|PartitionLoadOverRead)/"
  "LevelLoad_bench|^BM_WholeLevel"
  "Runtime_bench|^BM_(NodePoolUpdate|PlainLoopUpdate|NodePoolUpdateOverPlainLoop)$"
  "MiniGameFrame_bench|^BM_CleanRoom"
  "Containers_bench|^BM_(ResourceListFindByName|UnorderedMapFindByName|ResourceListOverMap|PoolAllocFree|MallocFree|PoolBurst64|MallocBurst64)"
)
out=$(mktemp -d /tmp/bench-figures.XXXXXX)
export ALSOFT_DRIVERS=null
for pass in $(seq 1 "$passes"); do
  for entry in "${runs[@]}"; do
    program=${entry%%|*}
    filter=${entry#*|}
    echo "pass $pass: $program" >&2
    taskset -c "$core" "$build/bench/$program" --benchmark_filter="$filter" --benchmark_repetitions=5 \
      --benchmark_report_aggregates_only=true --benchmark_format=json >"$out/$pass-$program.json"
  done
done

python3 - "$out" "$passes" <<'EOF'
import json, statistics, sys, glob, os

out, passes = sys.argv[1], int(sys.argv[2])
runs = []  # per pass: {name: median entry}
for p in range(1, passes + 1):
    medians = {}
    for path in glob.glob(os.path.join(out, "%d-*.json" % p)):
        for b in json.load(open(path))["benchmarks"]:
            if b.get("aggregate_name") == "median":
                medians[b["run_name"]] = b
    runs.append(medians)

SCALE = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
def us(b):  # a benchmark's median time in microseconds
    return b["real_time"] * SCALE[b["time_unit"]]

def over_passes(f):
    values = [f(r) for r in runs]
    return statistics.median(values), min(values), max(values)

def ratio(a, b):
    return over_passes(lambda r: us(r[a]) / us(r[b]))

def counter(name, key):
    return over_passes(lambda r: r[name][key])

def time(name):
    return over_passes(lambda r: us(r[name]))

def x(v, digits=2):
    m, lo, hi = v
    return "%.*fx (%.*f-%.*f)" % (digits, m, digits, lo, digits, hi)

def t(v):
    m, lo, hi = v
    if m >= 1000:
        return "%.2f ms (%.2f-%.2f)" % (m / 1e3, lo / 1e3, hi / 1e3)
    return "%.1f µs (%.1f-%.1f)" % (m, lo, hi)

print("figure: median pass (range over %d passes)" % passes)
print("scene load / plain read: apart %s, in turn %s; plain read %s" % (
    x(ratio("BM_SceneLoad", "BM_ReadSameBytes")), x(counter("BM_SceneLoadOverRead", "load_per_read")),
    t(time("BM_ReadSameBytes"))))
for arg, kind in ((0, "primitive tree"), (1, "octant tree")):
    print("partition load / plain read, %s: apart %s, in turn %s; plain read %s" % (
        kind, x(ratio("BM_PartitionLoad/%d" % arg, "BM_PartitionRawRead/%d" % arg)),
        x(counter("BM_PartitionLoadOverRead/%d" % arg, "load_per_read")), t(time("BM_PartitionRawRead/%d" % arg))))
print("whole level / plain read of its four files: apart %s, in turn %s; plain read %s" % (
    x(ratio("BM_WholeLevelLoad", "BM_WholeLevelReadFiles")), x(counter("BM_WholeLevelLoadOverRead", "load_per_read")),
    t(time("BM_WholeLevelReadFiles"))))
print("actor update / plain loop: apart %s, in turn %s; plain loop %s" % (
    x(ratio("BM_NodePoolUpdate", "BM_PlainLoopUpdate")),
    x(counter("BM_NodePoolUpdateOverPlainLoop", "update_per_loop")), t(time("BM_PlainLoopUpdate"))))
print("scrub frame / untouched frame: %s; %s against %s" % (
    x(ratio("BM_CleanRoomScrub", "BM_CleanRoomUntouched")), t(time("BM_CleanRoomScrub")),
    t(time("BM_CleanRoomUntouched"))))
for n in (10, 100, 1000):
    print("resource list / hash-keyed map, %d names: apart %s, in turn %s" % (
        n, x(ratio("BM_ResourceListFindByName/%d" % n, "BM_UnorderedMapFindByName/%d" % n)),
        x(counter("BM_ResourceListOverMap/%d" % n, "list_per_map"))))
print("malloc / block pool: one block %s, a burst of 64 %s" % (
    x(ratio("BM_MallocFree", "BM_PoolAllocFree"), 1), x(ratio("BM_MallocBurst64", "BM_PoolBurst64"), 1)))
print("the passes' JSON: %s" % out)
EOF
