#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds all of Fenlo with AddressSanitizer and UndefinedBehaviorSanitizer (into build-asan/) and
# runs the whole ctest suite there; arguments go to ctest. The app, the media adapter and the
# tools that the tests start are built the same way, so their faults count as well: every
# report, from any process, is written to build-asan/sanitizer-logs/ and fails the check, even
# when the test that caused it passed (the app survives a crashed adapter by design).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FENLO_ASAN_BUILD_DIR:-$root/build-asan}
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

# clang, because GCC's UndefinedBehaviorSanitizer writes its reports to stderr whatever
# log_path says, where a child's reports would be lost. -O1 with line tables only: quicker
# to build than the usual flags, and the reports still name file and line.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j"$(nproc)"

logs="$build/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
# detect_leaks=0: Qt, fontconfig, Mesa and libdbus keep allocations for the life of the process
# and never free them, so every process would report "leaks" that are not Fenlo's; a leak that
# grows while Fenlo runs is what matters, and the resident-cost benchmark and the fuzz targets
# (libFuzzer checks each input for leaks) look for that.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=0:log_path=$logs/asan:log_exe_name=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$logs/ubsan:log_exe_name=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

status=0
(cd "$build" && ctest --output-on-failure -j"$(nproc)" "$@") || status=$?

reports=$(find "$logs" -type f | sort)
if [ -n "$reports" ]; then
  for report in $reports; do
    echo "==== $report"
    head -60 "$report"
  done
  echo "sanitizers: $(echo "$reports" | wc -l) reports (in $logs)"
  status=1
else
  echo "sanitizers: no reports"
fi
exit "$status"
