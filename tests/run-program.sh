#!/usr/bin/env bash
# Runs one test program as one CTest test: all its tests in one process,
# shuffled with a fixed seed, for DVK_TEST_ROUNDS rounds (1 when unset; each
# round after the first shuffles with the next seed). A program that needs a
# display gets an X server of its own (Xvfb, 1280x1024x24, on a display
# number the server picks itself), so such programs run side by side and no
# program sees another's windows or keys.
#   tests/run-program.sh [--display] [--once] [--shards N] <program> [more options for the program]
# --once: the program plays in a plain run only; with DVK_TEST_ROUNDS above 1
# it is skipped (exit code 77, which CTest counts as skipped).
# --shards N: with DVK_TEST_ROUNDS above 1, the rounds run as N processes
# side by side (each on an X server of its own with --display), each with its
# share of the tests (GoogleTest's shards: GTEST_TOTAL_SHARDS,
# GTEST_SHARD_INDEX), shuffled and repeated for the rounds; for a program
# that mostly waits (it plays the game in real time), whose rounds one after
# another would outlast everything else. A plain run is one process.
# The seed is DVK_TEST_SEED, else DVK_TEST_DEFAULT_SEED (set by CTest from
# DORVELKIN_TEST_SEED), else 1. A failed test is named with the seed of its
# round and the command that runs the program in that order again.
set -uo pipefail

display=0
once=0
shards=1
while :; do
  case "${1:-}" in
    --display) display=1; shift ;;
    --once) once=1; shift ;;
    --shards) shards=${2:?--shards needs a number}; shift 2 ;;
    *) break ;;
  esac
done
program=${1:?usage: run-program.sh [--display] [--once] [--shards N] <program> [options]}
shift
seed=${DVK_TEST_SEED:-${DVK_TEST_DEFAULT_SEED:-1}}
rounds=${DVK_TEST_ROUNDS:-1}
name=$(basename "$program")
if [ $once = 1 ] && [ "${DVK_TEST_ROUNDS:-1}" -gt 1 ]; then
  echo "$name: played once, in the plain run of the tests; skipped in the shuffled rounds"
  exit 77
fi
args=(--gtest_shuffle "--gtest_random_seed=$seed")
[ "$rounds" -gt 1 ] && args+=("--gtest_repeat=$rounds")

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/own-xvfb.sh"
own_work_folder dvkrun

if [ "$shards" -gt 1 ] && [ "$rounds" -gt 1 ]; then
  echo "$name: $rounds round(s) in $shards shards side by side"
  options=()
  [ $display = 1 ] && options+=(--display)
  pids=()
  trap 'kill "${pids[@]}" 2>/dev/null; exit 130' INT TERM
  for ((i = 0; i < shards; ++i)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i \
      bash "${BASH_SOURCE[0]}" "${options[@]}" "$program" "$@" > "$work/shard$i" 2>&1 &
    pids+=($!)
  done
  status=0
  for ((i = 0; i < shards; ++i)); do
    shard_status=0
    wait "${pids[$i]}" || shard_status=$?
    [ "$status" -ne 0 ] || status=$shard_status
    echo "== $name: shard $((i + 1)) of $shards (exit status $shard_status)"
    cat "$work/shard$i"
  done
  exit "$status"
fi

shard=""
if [ -n "${GTEST_TOTAL_SHARDS:-}" ]; then
  shard="GTEST_TOTAL_SHARDS=$GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX=${GTEST_SHARD_INDEX:-0} "
fi
echo "$name: ${shard}shuffled with seed $seed, $rounds round(s)"
if [ $display = 1 ]; then
  start_own_xvfb "$name" || exit 1
fi

"$program" "${args[@]}" "$@" 2>&1 | tee "$work/out"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  # gtest prints "Randomizing tests' orders with a seed of N" at each round.
  awk -v name="$name" -v program="$shard$program" '
    /Randomizing tests. orders with a seed of/ { seed = $(NF - 1) }
    /^\[ RUN      \] / { running = $4; runSeed = seed }
    /^\[       OK \] / { running = "" }
    /^\[  FAILED  \] [A-Za-z_0-9\/]+\.[A-Za-z_0-9\/]+/ && !/listed below/ {
      test = $4
      running = ""
      if (!((test, seed) in seen)) {
        seen[test, seed] = 1
        ++failed
        printf "%s: FAILED %s with seed %s; the same order again: %s --gtest_shuffle --gtest_random_seed=%s\n", name, test, seed, program, seed
      }
    }
    END {
      if (running != "")
        printf "%s: %s did not finish (seed %s); the same order again: %s --gtest_shuffle --gtest_random_seed=%s\n", name, running, runSeed, program, runSeed
    }' "$work/out"
  echo "$name: exit status $status (seed $seed, $rounds round(s))"
fi
exit "$status"
