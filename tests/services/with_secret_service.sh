#!/bin/sh
# Runs a test program inside a private D-Bus session with a freshly created,
# unlocked keyring (gnome-keyring's Secret Service), in a temporary home, so
# the test never sees or touches the user's own credentials. Without the two
# programs the test runs as it is and skips what needs the store.
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
  exec "$@"
fi
scratch=$(mktemp -d)
mkdir -m 700 "$scratch/run"
HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run" \
  dbus-run-session -- sh -c 'echo | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$@"' sh "$@"
rc=$?
rm -rf "$scratch"
exit $rc
