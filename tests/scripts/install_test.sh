#!/usr/bin/env bash
# `cmake --install` of the build tree into a temporary prefix: the standard
# layout (application, solver worker, solver library, typefaces, desktop
# entry, icon), and the installed programs finding one another there, also
# once the whole tree is moved elsewhere: the worker maps the installed
# solver library, and the application, started off screen, starts the
# installed worker and loads the installed typefaces.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$tmp/inst" >"$tmp/install.log" || {
  cat "$tmp/install.log"
  echo "FAIL: cmake --install"
  exit 1
}
lib=$(find "$tmp/inst" -name libhalvik.so -print -quit)
for file in bin/corvane libexec/corvane/corvane_solver_worker share/applications/corvane.desktop \
  share/icons/hicolor/scalable/apps/corvane.svg; do
  [ -e "$tmp/inst/$file" ] || fail "$file not installed"
done
[ -n "$lib" ] || fail "libhalvik.so not installed"
case "$lib" in "$tmp/inst/lib"*) ;; *) fail "libhalvik.so outside the library directory: $lib" ;; esac
fonts=0
if ls "$build"/fonts/*.ttf >/dev/null 2>&1; then
  fonts=1
  ls "$tmp/inst/share/corvane/fonts/"*.ttf >/dev/null 2>&1 || fail "the typefaces not installed"
fi
grep -qx 'Exec=corvane' "$tmp/inst/share/applications/corvane.desktop" || fail "the desktop entry does not start corvane"
grep -qx 'Icon=corvane' "$tmp/inst/share/applications/corvane.desktop" || fail "the desktop entry names no icon"

# Whether process $1 maps file $2, waiting up to 20 s for it to.
maps() {
  for _ in $(seq 200); do
    grep -qF "$2" "/proc/$1/maps" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

check_tree() {  # prefix, name of the case
  local prefix=$1 name=$2
  # The worker loads the solver library as it starts; its input stays open
  # while the pipe's writer sleeps.
  (sleep 30 | "$prefix/libexec/corvane/corvane_solver_worker") &
  local pipeline=$!
  pids+=("$pipeline")
  local worker=""
  for _ in $(seq 100); do
    worker=$(pgrep -f -n -x "$prefix/libexec/corvane/corvane_solver_worker" || true)
    [ -n "$worker" ] && break
    sleep 0.1
  done
  if [ -z "$worker" ]; then
    fail "$name: the installed worker did not start"
  elif ! maps "$worker" "$prefix/lib"; then
    fail "$name: the installed worker did not load the installed solver library"
  fi
  [ -n "$worker" ] && kill "$worker" 2>/dev/null
  kill "$pipeline" 2>/dev/null || true

  # The application starts its worker with the window; off screen, with a
  # home of its own.
  mkdir -p "$tmp/home-$name"
  HOME="$tmp/home-$name" XDG_CONFIG_HOME="$tmp/home-$name/.config" QT_QPA_PLATFORM=offscreen \
    "$prefix/bin/corvane" >"$tmp/app-$name.out" 2>"$tmp/app-$name.err" </dev/null &
  local app=$!
  pids+=("$app")
  local child=""
  for _ in $(seq 300); do
    child=$(pgrep -P "$app" -f "$prefix/libexec/corvane/corvane_solver_worker" || true)
    [ -n "$child" ] && break
    sleep 0.1
  done
  [ -n "$child" ] || fail "$name: the installed application did not start the installed worker"
  if [ "$fonts" = 1 ] && grep -q "not found in" "$tmp/app-$name.err"; then
    fail "$name: the installed application did not find the installed typefaces: $(cat "$tmp/app-$name.err")"
  fi
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
}

check_tree "$tmp/inst" installed
mv "$tmp/inst" "$tmp/moved"
check_tree "$tmp/moved" moved

if [ "$failures" != 0 ]; then
  echo "FAIL: $failures failure(s)"
  exit 1
fi
echo "install test: every check passed"
