#!/usr/bin/env bash
# Writes the test times a tree recorded in its last runs as the record a
# fresh tree of its kind starts from (tests/test_costs/, read when a tree is
# configured; see tests/CMakeLists.txt), so that its longest tests start
# first.
#   scripts/record_test_costs.sh [build|build-asan]
# Tests shorter than a second are left out: unnamed, they run after the
# recorded ones, which is where short tests belong.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=${1:-build}
case "$tree" in
  build) kind=optimised ;;
  build-asan) kind=sanitizer ;;
  *) echo "unknown tree: $tree (build or build-asan)" >&2; exit 2 ;;
esac
data=$tree/Testing/Temporary/CTestCostData.txt
[ -f "$data" ] || { echo "record_test_costs: $data not found; run the tree's tests first" >&2; exit 1; }
out=tests/test_costs/$kind.txt
mkdir -p "$(dirname "$out")"
{
  echo "# Seconds each test took in the $kind tree (scripts/record_test_costs.sh $tree),"
  echo "# longest first: <test> <runs> <seconds>. The order of a fresh tree's first run."
  # The runner's file ends its times with a line "---" and the tests that failed.
  awk '$0 == "---" { exit } NF == 3 && $3 >= 1 { printf "%s 1 %.1f\n", $1, $3 }' "$data" | sort -k3,3 -g -r
} >"$out.part"
mv "$out.part" "$out"
echo "record_test_costs: $(($(wc -l <"$out") - 2)) tests in $out"
