#!/usr/bin/env bash
# Installs what is missing, builds everything and opens the application window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  cat <<'MSG'
Built build/corvane, but there is no display to open its window on. Either
  xvfb-run -a build/corvane                  (a virtual X display; Debian package xvfb)
or, without any window system (nothing is shown; useful for checks):
  QT_QPA_PLATFORM=offscreen build/corvane
MSG
  exit 0
fi
exec build/corvane
