#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the packages the given purposes need (scripts/packages.txt; all of them when none is
# given), then configures (once) and builds.
#   scripts/setup.sh [build] [run] [display] [test]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FENLO_BUILD_DIR:-$root/build}

purposes=" ${*:-build run display test} "
packages=$(awk -v wanted="$purposes" '
  /^# [a-z]+$/ { purpose = $2; next }
  /^[ \t]*(#|$)/ { next }
  index(wanted, " " purpose " ") { print $1 }' "$root/scripts/packages.txt" | tr '\n' ' ')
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

# Configured once: afterwards the build tool configures again by itself when a CMake file changes.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${FENLO_BUILD_TYPE:-RelWithDebInfo}
fi
cmake --build "$build" -j"$(nproc)"
