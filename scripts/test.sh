#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything and runs
# every test through CTest: first the optimised build, then the sanitizer
# build of all the code (Qt itself uninstrumented). Each step but the last
# says how long it took; the test runner's own summary ends the output.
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
step "optimised build" scripts/build.sh release
step "optimised tests" bash -c 'cd build && ctest --output-on-failure -j "$(nproc)"'
step "sanitizer build" scripts/build.sh asan
cd build-asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j "$(nproc)"
