#!/usr/bin/env bash
# Prints how many compile jobs (or tests) to run at once: twice the cores. On a
# machine other work keeps busy, the scheduler shares the cores among the
# runnable tasks, so one task per core gets only a fraction of them; on an
# idle machine the extra tasks only wait their turn. Each task may take about
# 1.5 GB (the largest units under the sanitizers), so the count
# also stays within the memory available.
set -euo pipefail
cores=$(nproc)
mem_kb=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
jobs=$((2 * cores))
by_memory=$((mem_kb / 1500000))
if [ "$by_memory" -lt "$jobs" ]; then jobs=$by_memory; fi
if [ "$jobs" -lt 1 ]; then jobs=1; fi
echo "$jobs"
