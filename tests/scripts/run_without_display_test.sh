#!/usr/bin/env bash
# scripts/run.sh without any display: it says so, with the two ways to run
# without one, exits 1, and starts nothing (no set-up, no configure, no build).
#   run_without_display_test.sh SOURCE_DIR
set -euo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Every tool that set-up or a build would reach for notes that it was called.
mkdir "$tmp/bin"
for tool in cmake ninja apt-get dpkg-query python3 sha256sum c++ g++; do
  printf '#!/bin/sh\necho %s >>"%s/called"\n' "$tool" "$tmp" >"$tmp/bin/$tool"
  chmod +x "$tmp/bin/$tool"
done

status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$tmp/bin:$PATH" \
  "$src/scripts/run.sh" >"$tmp/out" 2>"$tmp/err" || status=$?

fail() { echo "FAIL: $*"; echo "--- stderr:"; cat "$tmp/err"; exit 1; }
[ "$status" = 1 ] || fail "exit status $status, expected 1"
[ ! -s "$tmp/out" ] || fail "wrote to standard output: $(cat "$tmp/out")"
[ ! -e "$tmp/called" ] || fail "started work without a display: $(tr '\n' ' ' <"$tmp/called")"
for line in "there is no display to open the window on" \
            "  xvfb-run -a scripts/run.sh" \
            "  QT_QPA_PLATFORM=offscreen scripts/run.sh"; do
  grep -qF -- "$line" "$tmp/err" || fail "the message lacks: $line"
done
echo "PASS"
