#!/bin/sh
# Runs a test program on a private D-Bus session bus of its own, so that it
# never talks to the user's desktop. Without dbus-run-session the test runs
# as it is and skips what needs the bus.
if ! command -v dbus-run-session >/dev/null 2>&1; then
  exec "$@"
fi
exec dbus-run-session -- "$@"
