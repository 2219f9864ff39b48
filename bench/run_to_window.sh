#!/usr/bin/env bash
# Times scripts/run.sh from its start until the application's window is on
# screen, on a virtual X display of its own, several times, and prints each
# time and the median. Run it on a tree that scripts/run.sh built already:
# it measures a restart with nothing changed.
#   bench/run_to_window.sh [runs]
# Needs Xvfb (Debian package xvfb) and xwininfo (x11-utils).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.05; done

# Waits (at most 10 minutes) until the window is shown; fails when run.sh ended.
wait_for_window() {  # pid, poll interval
  local limit=$(( $(date +%s) + 600 ))
  until xwininfo -name Corvane 2>/dev/null | grep -q IsViewable; do
    kill -0 "$1" 2>/dev/null || { echo "scripts/run.sh ended without a window:" >&2; cat "$log" >&2; exit 1; }
    [ "$(date +%s)" -lt "$limit" ] || { echo "no window after 10 minutes" >&2; exit 1; }
    sleep "$2"
  done
}

log=$(mktemp)
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$log"' EXIT
# The window of the last run is gone from the display.
window_gone() {
  for _ in $(seq 200); do xwininfo -name Corvane >/dev/null 2>&1 || return 0; sleep 0.01; done
  echo "the last window is still shown" >&2
  exit 1
}

scripts/run.sh >"$log" 2>&1 &  # brings the tree up to date first (not timed)
pid=$!
wait_for_window "$pid" 0.05
kill "$pid"; wait "$pid" 2>/dev/null || true

times=()
for i in $(seq "$runs"); do
  window_gone
  start=$(date +%s%N)
  scripts/run.sh >"$log" 2>&1 &
  pid=$!
  wait_for_window "$pid" 0.005
  end=$(date +%s%N)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  ms=$(( (end - start) / 1000000 ))
  times+=("$ms")
  echo "run $i: $ms ms to the window"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
echo "median of $runs: $median ms"
