#!/usr/bin/env bash
# Configures (once) and builds one build tree.
#   scripts/build.sh [release|tests|benchmarks|app|asan|asan-libraries]
# release: everything, optimised, in build/
# tests:   everything but the benchmarks, optimised, in build/
# benchmarks: the benchmarks alone (and what they need), in build/
# app:     only what the application needs to start (the application, its
#          solver worker, the solver library and the typefaces), in build/
# asan:    everything but the benchmarks and the application with address
#          and undefined-behaviour sanitizers (Qt itself stays
#          uninstrumented), in build-asan/
# asan-libraries: of the asan tree only the instrumented libraries and the
#          solver worker, none of the test programs (whose objects the test
#          command takes from the optimised tree's compiler cache once that
#          tree is built)
# A tree that is configured already is not configured again: the build tool
# re-runs the configure step by itself when a CMake file changed.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
jobs=${CORVANE_JOBS:-$(scripts/jobs.sh)}  # CORVANE_JOBS: a count of the caller's
configure() {  # tree, options...
  local tree=$1
  shift
  # Warnings are errors in the project's own trees (not in a plain build).
  [ -f "$tree/build.ninja" ] || cmake -S . -B "$tree" -G Ninja -DCORVANE_WERROR=ON "$@" >/dev/null
}
case "$kind" in
  release|tests|benchmarks|app)
    # Line tables only (-g1): enough for a backtrace and a profiler, and the
    # optimised build spends a quarter less time than with full debug
    # information.
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
      "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
    case "$kind" in
      app) cmake --build build -j "$jobs" --target corvane ;;
      tests) cmake --build build -j "$jobs" ;;
      benchmarks) cmake --build build -j "$jobs" --target benchmarks ;;
      release) cmake --build build -j "$jobs" && cmake --build build -j "$jobs" --target benchmarks ;;
    esac
    ;;
  asan|asan-libraries)
    # Lightly optimised: unoptimised, the solver's tests under the
    # sanitizers take several times as long and find nothing more. Line
    # tables (-g1) are all a sanitizer's report needs, and they keep the
    # test programs a fraction of the size of full debug information.
    configure build-asan -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" \
      -DCORVANE_SANITIZE=ON
    if [ "$kind" = asan ]; then
      cmake --build build-asan -j "$jobs"
    else
      cmake --build build-asan -j "$jobs" --target corvane_ui corvane_services corvane_core halvik \
        halvik_internal corvane_solver_worker corvane_fonts
    fi
    ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
