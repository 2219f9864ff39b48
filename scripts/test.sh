#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything and runs
# every test through CTest: first the optimised build, then the sanitizer
# build of all the code (Qt itself uninstrumented).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check_format.sh
scripts/build.sh release
(cd build && ctest --output-on-failure -j "$(nproc)")
scripts/build.sh asan
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j "$(nproc)")
