#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything and runs
# every test through CTest: the optimised build, and the sanitizer build of
# all the code (Qt itself uninstrumented). The sanitizer tree's libraries
# compile beside the optimised build (they need nothing of it); its test
# programs wait for the optimised tree, whose compiler cache holds their
# objects (the test sources are compiled alike in both trees), so that it
# compiles little more than the libraries. The optimised tests run from the
# end of the optimised build, beside the rest of the sanitizer build; the
# sanitizer tests start as soon as their tree is built, beside whatever of
# the optimised tests is left and the benchmarks' build. Each test function
# is a test of its own, and a fresh tree starts its longest tests first by
# the times recorded in tests/test_costs/. Each step says how long it took;
# the optimised tests' output follows the sanitizer tests' own. Tests, like
# compile jobs, run at twice the cores within memory (scripts/jobs.sh): many
# of them wait on timers, sockets and worker processes, and on a busy
# machine each task gets a share of a core.
set -euo pipefail
cd "$(dirname "$0")/.."
# A step's status is its command's: called where a failure is caught
# (`step … || rc=$?`), the shell does not stop at the failed command, so the
# status is kept by hand.
step() {  # name, command...
  local name=$1 start=$SECONDS rc=0
  shift
  "$@" || rc=$?
  echo "test command: $name took $((SECONDS - start)) s"
  return "$rc"
}
step "set-up" scripts/setup.sh
step "format check" scripts/check_format.sh

tasks=$(scripts/jobs.sh)
mkdir -p build
# The sanitizer tree's libraries beside the optimised build: what either
# compiles fills the cores the other leaves (its last long units, its
# links), and the sanitizer tests, the longest step, can start soon after
# the optimised tree is built. Each build has two thirds of the jobs of one
# build alone: scripts/jobs.sh counts 1.5 GB a job and the largest units
# take 1 GB, so that the two together stay within memory.
side_jobs=$(((2 * tasks + 2) / 3))
asan_libs_log=build/sanitizer_libraries_build.log
(
  start=$SECONDS rc=0
  CORVANE_JOBS=$side_jobs scripts/build.sh asan-libraries || rc=$?
  echo "test command: sanitizer libraries took $((SECONDS - start)) s (beside the optimised build)"
  exit $rc
) >"$asan_libs_log" 2>&1 &
asan_libs_pid=$!
opt_build_rc=0
CORVANE_JOBS=$side_jobs step "optimised build" scripts/build.sh tests || opt_build_rc=$?
if [ "$opt_build_rc" -ne 0 ]; then
  # The first failure is the outcome; the libraries' build ends first, so
  # that nothing the command started outlives it.
  wait "$asan_libs_pid" || true
  echo "test command: the optimised build failed" >&2
  exit "$opt_build_rc"
fi

log=build/optimised_tests.log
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
wait "$asan_libs_pid" || asan_rc=$?
if [ "$asan_rc" -ne 0 ]; then cat "$asan_libs_log"; else tail -n 1 "$asan_libs_log"; fi
if [ "$asan_rc" -eq 0 ]; then
  step "sanitizer build" scripts/build.sh asan || asan_rc=$?
fi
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
