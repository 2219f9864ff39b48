#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
if [ -x build/corvane ]; then
  exec build/corvane
else
  echo "Built the libraries and tests; the application window is not part of the build yet."
fi
