#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything and runs
# every test through CTest: first the optimised build, then the sanitizer
# build of all the code (Qt itself uninstrumented). The optimised tests run
# while the sanitizer tree compiles (it takes the test programs' objects
# from the optimised tree's compiler cache, so it compiles little more than
# the libraries): they wait on timers and sockets much of the time, and the
# compiler takes the cores they leave. The sanitizer tests start as soon as
# their tree is built, beside whatever of the optimised tests is left. Each
# step says how long it took; the optimised tests' output follows the
# sanitizer tests' own. Tests, like compile jobs, run at twice the cores
# within memory (scripts/jobs.sh): most of them wait on timers, sockets and
# worker processes, and on a busy machine each task gets a share of a core.
set -euo pipefail
cd "$(dirname "$0")/.."
step() {  # name, command...
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "test command: $name took $((SECONDS - start)) s"
}
step "set-up" scripts/setup.sh
step "format check" scripts/check_format.sh
step "optimised build" scripts/build.sh tests

log=build/optimised_tests.log
tasks=$(scripts/jobs.sh)
(
  cd build
  start=$SECONDS rc=0
  ctest --output-on-failure -j "$tasks" || rc=$?
  echo "test command: optimised tests took $((SECONDS - start)) s (beside the sanitizer build)"
  exit $rc
) >"$log" 2>&1 &
opt_pid=$!
# The sanitizer build fails the command only after the optimised tests'
# outcome is shown, so that a failure of either is never hidden.
asan_rc=0
step "sanitizer build" scripts/build.sh asan || asan_rc=$?
# The benchmarks compile beside the sanitizer tests (with half the jobs:
# those tests take memory of their own); they are built, never run.
bench_log=build/benchmarks_build.log
(
  start=$SECONDS rc=0
  CORVANE_JOBS=$(((tasks + 1) / 2)) scripts/build.sh benchmarks || rc=$?
  echo "test command: benchmarks build took $((SECONDS - start)) s (beside the sanitizer tests)"
  exit $rc
) >"$bench_log" 2>&1 &
bench_pid=$!
# The test runner starts the longest tests first when it knows their times
# from a run before; a fresh tree has none, and its longest tests would
# start last and end the run alone. The optimised tests' times, when they
# are done, order the sanitizer tests (their names are the same, and what
# is long in one tree is long in the other).
opt_costs=build/Testing/Temporary/CTestCostData.txt
asan_costs=build-asan/Testing/Temporary/CTestCostData.txt
if ! kill -0 "$opt_pid" 2>/dev/null && [ -f "$opt_costs" ] && [ ! -f "$asan_costs" ]; then
  mkdir -p "$(dirname "$asan_costs")"
  cp "$opt_costs" "$asan_costs"
fi
asan_tests_rc=0
if [ "$asan_rc" -eq 0 ]; then
  start=$SECONDS
  (cd build-asan &&
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j "$tasks") ||
    asan_tests_rc=$?
  echo "test command: sanitizer tests took $((SECONDS - start)) s"
fi
bench_rc=0
wait "$bench_pid" || bench_rc=$?
if [ "$bench_rc" -ne 0 ]; then cat "$bench_log"; else tail -n 1 "$bench_log"; fi
opt_rc=0
wait "$opt_pid" || opt_rc=$?
echo "test command: the optimised tests' output follows"
cat "$log"
# The first failure in the order of the steps is the command's outcome.
fail_if() {  # exit status, what failed
  if [ "$1" -ne 0 ]; then
    echo "test command: $2 failed" >&2
    exit "$1"
  fi
}
fail_if "$asan_rc" "the sanitizer build"
fail_if "$opt_rc" "the optimised tests"
fail_if "$asan_tests_rc" "the sanitizer tests"
fail_if "$bench_rc" "the benchmarks build"
echo "test command: every test passed in both builds"
