#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building, running and testing need, then configures and builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FENLO_BUILD_DIR:-$root/build}

packages=$(grep -v '^\s*#' "$root/scripts/packages.txt" | grep -v '^\s*$' | tr '\n' ' ')
missing=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' $packages 2>/dev/null | awk '$1 != "ii" {print $2}' || true)
# dpkg-query leaves out packages it has never heard of; count those as missing too.
for p in $packages; do dpkg-query -W "$p" >/dev/null 2>&1 || missing="$missing $p"; done
if [ -n "$(echo $missing)" ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing:$missing"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${FENLO_BUILD_TYPE:-RelWithDebInfo}
cmake --build "$build" -j"$(nproc)"
