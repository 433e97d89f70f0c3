#!/usr/bin/env bash
# Sets up, builds and runs every test. Tests that need an X server or a session
# bus start their own, so this works with or without a desktop.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=${FENLO_BUILD_DIR:-$root/build}
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
