#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, into build-fuzz/) and runs each for the given number of
# seconds, five by default. Fails when a harness finds a crash, a leak, undefined behaviour or a
# hang; the input that did it is kept in build-fuzz/artifacts/.
#   scripts/fuzz.sh [seconds] [target...]      e.g. scripts/fuzz.sh 600 sysfs
# Inputs found to reach new code go to build-fuzz/corpus/<target>; the seeds in fuzz/corpus stay
# as they are (copy worthwhile finds there by hand, small).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FENLO_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-5}
shift || true

mkdir -p "$build"
if ! { [ -f "$build/CMakeCache.txt" ] ||
  cmake -S "$root" -B "$build" -G Ninja -DFENLO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo; } >"$build/build.log" 2>&1 ||
  ! cmake --build "$build" --target fuzz-all -j"$(nproc)" >>"$build/build.log" 2>&1; then
  tail -40 "$build/build.log"
  echo "fuzz: the build failed"
  exit 1
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/fuzz/fuzz-*; do
    [ -f "$program" ] && [ -x "$program" ] && targets+=("${program##*/fuzz-}")
  done
fi

# An allocation no machine could hold fails as it does outside the sanitizers (glibc returns
# null; Qt's readers give up), instead of stopping the run: QSettings, for one, tries the sizes
# a settings file claims.
export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=0
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/artifacts" "$build/logs"
  log="$build/logs/$target.log"
  # One worker, bounded memory, and any input that takes seconds counts as a hang. The settings
  # reader runs on glibc's allocator (see fuzz/CMakeLists.txt), so its limit is on what it
  # touches, as in Fenlo.
  if "$build/fuzz/fuzz-$target" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "$build/corpus/$target" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
    echo "fuzz $target: ${runs:-?} runs in ${seconds}s, no crash, peak ${rss:-?} MB"
  else
    failed=$((failed + 1))
    echo "fuzz $target: FAILED (log: $log)"
    grep -E 'ERROR|runtime error|check failed|SUMMARY|Test unit written' "$log" | head -20 || true
  fi
done
echo "fuzz: ${#targets[@]} targets, $failed failed"
[ "$failed" -eq 0 ]
