#!/usr/bin/env bash
# The test command's outcome when one of its steps fails, with stand-ins for
# the builds and the test runner that fail where each case says: its exit
# status is the first failing step's, its last line names that step, and the
# tests of every tree that was built still run and show their output.
#   test_command_outcome_test.sh PATH_TO_SOURCE_TREE
set -euo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/scripts" "$tmp/bin"
cp "$src/scripts/test.sh" "$tmp/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$tmp/scripts/setup.sh"
printf '#!/bin/sh\nexit 0\n' >"$tmp/scripts/check_format.sh"
printf '#!/bin/sh\necho 4\n' >"$tmp/scripts/jobs.sh"
# Each stand-in stops with its own status when $STOP names it: a build by
# its kind, the test runner by its tree.
cat >"$tmp/scripts/build.sh" <<'STUB'
#!/bin/sh
mkdir -p build build-asan
case " $STOP " in *" $1 "*) echo "build $1 stopped"; exit 3 ;; esac
STUB
cat >"$tmp/bin/ctest" <<'STUB'
#!/bin/sh
tree=$(basename "$PWD")
echo "tests of $tree ran"
case " $STOP " in *" $tree "*) exit 8 ;; esac
STUB
chmod +x "$tmp/scripts/"*.sh "$tmp/bin/ctest"
failures=0

# case | what stops | exit status | last line | trees whose tests ran
while IFS='|' read -r name stop status last ran; do
  got=0
  (cd "$tmp" && STOP="$stop" PATH="$tmp/bin:$PATH" timeout 60 bash scripts/test.sh) >"$tmp/out" 2>&1 || got=$?
  problem=""
  if [ "$got" != "$status" ]; then
    problem="exit status $got, expected $status"
  elif [ "$(tail -n 1 "$tmp/out")" != "$last" ]; then
    problem="last line \"$(tail -n 1 "$tmp/out")\", expected \"$last\""
  fi
  for tree in build build-asan; do
    shown=no
    grep -qx "tests of $tree ran" "$tmp/out" && shown=yes
    expected=no
    case " $ran " in *" $tree "*) expected=yes ;; esac
    [ "$shown" = "$expected" ] || problem="$problem${problem:+; }tests of $tree shown: $shown, expected $expected"
  done
  if [ -n "$problem" ]; then
    echo "FAIL ($name): $problem"
    cat "$tmp/out"
    failures=$((failures + 1))
  fi
done <<'CASES'
nothing stops||0|test command: every test passed in both builds|build build-asan
optimised build|tests|3|test command: the optimised build failed|
sanitizer libraries|asan-libraries|3|test command: the sanitizer build failed|build
sanitizer build|asan|3|test command: the sanitizer build failed|build
optimised tests|build|8|test command: the optimised tests failed|build build-asan
tests of both trees|build build-asan|8|test command: the optimised tests failed|build build-asan
sanitizer tests and benchmarks|build-asan benchmarks|8|test command: the sanitizer tests failed|build build-asan
benchmarks build|benchmarks|3|test command: the benchmarks build failed|build build-asan
CASES
[ "$failures" = 0 ] && echo PASS
