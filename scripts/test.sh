#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up, builds and runs every test. Tests that need an X server or a session
# bus start their own, so this works with or without a desktop. Each fuzz target first runs for
# a few seconds (FENLO_FUZZ_SECONDS, 5 by default; 0 leaves them out); ctest runs last, so its
# summary is the last word.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=${FENLO_BUILD_DIR:-$root/build}
seconds=${FENLO_FUZZ_SECONDS:-5}
if [ "$seconds" != 0 ]; then
  "$root/scripts/fuzz.sh" "$seconds"
fi
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
