#!/usr/bin/env bash
# The application when Qt cannot open its window system: one line of its own
# on standard error, saying what is missing and how to run without a display,
# and exit status 1 (not Qt's abort).
#   no_display_line_test.sh PATH_TO_corvane
set -euo pipefail
app=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# case name | environment | what the line must say is missing
while IFS='|' read -r name environment missing; do
  status=0
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $environment timeout 60 "$app" \
    >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
  problem=""
  if [ "$status" != 1 ]; then
    problem="exit status $status, expected 1"
  elif [ "$(wc -l <"$tmp/err")" != 1 ]; then
    problem="$(wc -l <"$tmp/err") lines on standard error, expected 1"
  elif ! grep -qF "corvane: cannot open the window: $missing; " "$tmp/err"; then
    problem="the line does not say: $missing"
  elif ! grep -qF "\"xvfb-run -a $app\"" "$tmp/err" || ! grep -qF "QT_QPA_PLATFORM=offscreen" "$tmp/err"; then
    problem="the line lacks the ways to run without a display"
  elif [ -s "$tmp/out" ]; then
    problem="wrote to standard output"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL ($name): $problem"; cat "$tmp/err"
    failures=$((failures + 1))
  fi
done <<'CASES'
unknown platform|QT_QPA_PLATFORM=nosuchplatform|the window system "nosuchplatform" (QT_QPA_PLATFORM) could not be started
X without a display|QT_QPA_PLATFORM=xcb|there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)
X display that is not there|QT_QPA_PLATFORM=xcb DISPLAY=:65000|the display DISPLAY=:65000 could not be opened
CASES
[ "$failures" = 0 ] && echo PASS
