#!/usr/bin/env bash
# The solver's layers include only downwards.
#
#   solver_layers_test.sh SOLVER_DIR   checks the tree (src/solver)
#   solver_layers_test.sh --fixtures   checks that the rule refuses what it must
#
# The layers, top to bottom: the C interface (the files of SOLVER_DIR
# itself), run/, field/, then linalg/ and mesh/ side by side. A file may
# include a header of its own layer or of a layer below; neither of the two
# bottom layers includes the other. halvik.h, the records' layout, is the
# exception every layer may include, and so it includes no header of ours.
# Every include of ours is written from SOLVER_DIR ("mesh/cdt.h"), so that a
# bare name or a path through ".." cannot hide which layer it reaches.
set -uo pipefail

rank() {
  case "$1" in
    mesh | linalg) echo 0 ;;
    field) echo 1 ;;
    run) echo 2 ;;
    .) echo 3 ;;
    *) echo -1 ;;
  esac
}

# Prints one line per include that breaks the rule; exits 1 if any does.
check_tree() {
  local root=$1 bad=0 file rel from to line num inc
  [ -f "$root/halvik.h" ] || { echo "$root: no halvik.h, not the solver's folder"; return 1; }
  while IFS= read -r file; do
    rel=${file#"$root"/}
    case "$rel" in
      */*/*) from=? ;;
      */*) from=${rel%%/*} ;;
      *) from=. ;;
    esac
    if [ "$(rank "$from")" -lt 0 ]; then
      echo "$rel: lies in no layer's folder"
      bad=1
      continue
    fi
    while IFS=: read -r num line; do
      inc=$(sed 's/^[^"]*"\([^"]*\)".*/\1/' <<<"$line")
      if [ "$inc" = halvik.h ]; then
        continue
      fi
      if [ "$rel" = halvik.h ]; then
        echo "$rel:$num: includes \"$inc\"; the interface header every layer includes includes none of ours"
        bad=1
        continue
      fi
      case "$inc" in
        */*/* | ../* | ./*) to=? ;;
        */*) to=${inc%%/*} ;;
        *) to=? ;;
      esac
      if [ "$to" = "?" ] || [ "$(rank "$to")" -lt 0 ] || [ "$to" = . ]; then
        echo "$rel:$num: includes \"$inc\", not a layer's header written from the solver's folder"
        bad=1
      elif [ ! -f "$root/$inc" ]; then
        echo "$rel:$num: includes \"$inc\", which the solver does not have"
        bad=1
      elif [ "$to" != "$from" ] && [ "$(rank "$to")" -ge "$(rank "$from")" ]; then
        echo "$rel:$num: includes \"$inc\": $from may include only its own layer and those below it"
        bad=1
      fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
  done < <(find "$root" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | LC_ALL=C sort)
  return $bad
}

# Small trees, one include each, and whether the rule must refuse it.
run_fixtures() {
  local tmp failed=0 verdict file inc expect out
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  # file | include | ok or refused
  while IFS='|' read -r file inc expect; do
    rm -rf "$tmp/solver"
    mkdir -p "$tmp/solver"/{mesh,linalg,field,run}
    echo '/* records */' >"$tmp/solver/halvik.h"
    for layer in mesh linalg field run; do echo '// leaf' >"$tmp/solver/$layer/leaf.h"; done
    mkdir -p "$(dirname "$tmp/solver/$file")"
    printf '#include <vector>\n#include "%s"\n' "$inc" >"$tmp/solver/$file"
    if out=$(check_tree "$tmp/solver"); then verdict=ok; else verdict=refused; fi
    if [ "$verdict" != "$expect" ]; then
      echo "FAIL: $file including \"$inc\" was $verdict, expected $expect${out:+: $out}"
      failed=1
    elif [ "$verdict" = refused ] && ! grep -q "^$file:" <<<"$out"; then
      echo "FAIL: $file including \"$inc\" was refused without naming its line: $out"
      failed=1
    fi
  done <<'EOF'
run/a.cpp|field/leaf.h|ok
run/a.h|run/leaf.h|ok
field/a.cpp|linalg/leaf.h|ok
field/a.cpp|mesh/leaf.h|ok
mesh/a.cpp|mesh/leaf.h|ok
mesh/a.h|halvik.h|ok
api.cpp|run/leaf.h|ok
api.cpp|mesh/leaf.h|ok
field/a.cpp|run/leaf.h|refused
mesh/a.h|field/leaf.h|refused
linalg/a.cpp|run/leaf.h|refused
mesh/a.cpp|linalg/leaf.h|refused
linalg/a.h|mesh/leaf.h|refused
run/a.cpp|leaf.h|refused
field/a.cpp|../run/leaf.h|refused
run/a.cpp|field/missing.h|refused
run/a.cpp|api.h|refused
halvik.h|mesh/leaf.h|refused
run/deeper/a.cpp|run/leaf.h|refused
EOF
  [ $failed = 0 ] && echo "solver_layers: every fixture judged as expected"
  return $failed
}

case "${1:-}" in
  --fixtures) run_fixtures ;;
  "") echo "usage: $0 SOLVER_DIR | --fixtures" >&2; exit 2 ;;
  *)
    if check_tree "$1"; then
      echo "solver_layers: every include points downwards"
    else
      exit 1
    fi
    ;;
esac
