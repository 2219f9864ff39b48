#!/usr/bin/env bash
# Configures and builds one build tree.
#   scripts/build.sh [release|asan]
# release: everything, optimised, in build/
# asan:    the plain C++ libraries and their tests with address and
#          undefined-behaviour sanitizers, in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
jobs=$(nproc)
case "$kind" in
  release)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j "$jobs"
    ;;
  asan)
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCORVANE_SANITIZE=ON -DCORVANE_PLAIN_ONLY=ON >/dev/null
    cmake --build build-asan -j "$jobs"
    ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
