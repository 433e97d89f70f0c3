#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what running needs, builds and starts Fenlo in the current X session.
# Without a display it starts a virtual one (Xvfb on a free display number, with a compositing
# manager) and runs Fenlo there, so that it can be looked at with screenshots; that server ends
# when Fenlo does (Quit in its menu, SIGTERM, SIGINT).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FENLO_BUILD_DIR:-$root/build}
if [ -n "${DISPLAY:-}" ]; then
  "$root/scripts/setup.sh" build run
else
  "$root/scripts/setup.sh" build run display
fi

# What this script started, ended with it.
started=()
cleanup() {
  for pid in "${started[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  # The server takes the first free display number itself and writes it to the file.
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  started+=("$!")
  for _ in $(seq 100); do
    [ -s "$number_file" ] && break
    sleep 0.1
  done
  number=$(head -n 1 "$number_file")
  rm -f "$number_file"
  if [ -z "$number" ]; then
    echo "run.sh: the virtual X server did not start" >&2
    exit 1
  fi
  export DISPLAY=:$number
  echo "No display: started a virtual X server on $DISPLAY (screenshot it with: import -display $DISPLAY -window root shot.png)"
  xcompmgr >/dev/null 2>&1 &
  started+=("$!")
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  eval "$(dbus-launch --sh-syntax)"
  started+=("$DBUS_SESSION_BUS_PID")
fi

"$build/bin/fenlo" &
fenlo=$!
# A signal to this script ends Fenlo through its usual shutdown; the server goes after it.
trap 'kill -TERM "$fenlo" 2>/dev/null || true' TERM INT HUP
# A trapped signal ends the wait early; the last wait gives Fenlo's own exit status.
while kill -0 "$fenlo" 2>/dev/null; do
  wait "$fenlo" || true
done
wait "$fenlo" && status=0 || status=$?
exit "$status"
