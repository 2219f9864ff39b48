#!/usr/bin/env bash
# Installs what is missing, builds what the application needs and opens its
# window. The first start compiles the application alone (scripts/test.sh
# builds the tests and benchmarks in the same tree); a later start with
# nothing changed goes straight to the window.
set -euo pipefail
cd "$(dirname "$0")/.."
# Without a display nothing could be shown: say so before any work.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'MSG'
scripts/run.sh: there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set). Either
  xvfb-run -a scripts/run.sh                  (a virtual X display; Debian package xvfb)
or, without any window system (nothing is shown; useful for checks):
  QT_QPA_PLATFORM=offscreen scripts/run.sh
MSG
  exit 1
fi
scripts/setup.sh
scripts/build.sh app
exec build/corvane
