#!/usr/bin/env bash
# Fails, naming the files, when a tracked C or C++ source is not formatted as
# .clang-format says. Run `clang-format -i FILE` on what it lists.
set -uo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check_format: clang-format is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
count=$(git ls-files -- '*.c' '*.cpp' '*.h' | wc -l)
bad=$(git ls-files -z -- '*.c' '*.cpp' '*.h' |
  xargs -0 -n 16 -P "$(nproc)" clang-format --dry-run --Werror 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "check_format: not formatted (clang-format -i FILE):" >&2
  printf '  %s\n' $bad >&2
  exit 1
fi
echo "check_format: $count files formatted"
