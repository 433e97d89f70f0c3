#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the README's pictures again with fenlo-render from the build, into docs/screenshots/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FENLO_BUILD_DIR:-$root/build}
cmake --build "$build" --target fenlo-render
drawn=$(mktemp -d)
trap 'rm -rf "$drawn"' EXIT
LANGUAGE=en LANG=C.UTF-8 "$build/tools/fenlo-render" "$drawn"
mkdir -p "$root/docs/screenshots"
for name in collapsed-media open-music-playing open-files-shelf settings; do
  cp "$drawn/$name-en.png" "$root/docs/screenshots/"
done
