#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up, builds and starts Fenlo in the current X session.
# Without a display it starts a virtual one (Xvfb :77 with a compositing manager)
# and runs Fenlo there, so that it can be looked at with screenshots.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=${FENLO_BUILD_DIR:-$root/build}

if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=:77
  echo "No display: starting a virtual X server on $DISPLAY (screenshot it with: import -display $DISPLAY -window root shot.png)"
  Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  sleep 1
  xcompmgr >/dev/null 2>&1 &
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- "$build/bin/fenlo"
fi
exec "$build/bin/fenlo"
