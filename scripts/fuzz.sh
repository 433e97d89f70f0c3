#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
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

# Seeds too big to keep in the repository, made for each run into build-fuzz/seeds/<target>.
make_seeds() {
  local dir=$build/seeds/$1
  case $1 in
  settings)
    # A list nested 40,000 deep (680 KB), as Qt's INI reader decodes "@Variant(...)" values: its
    # recursion overflowed the stack. Under one of Fenlo's keys, and under another.
    mkdir -p "$dir"
    local level='\\0\\0\\0\\t\\0\\0\\0\\x1%.0s'
    for key in fenlo.tray other.deep; do
      {
        printf '[General]\nfenlo.haptics=false\n%s=@Variant(' "$key"
        # shellcheck disable=SC2046,SC2059 # one level per number
        printf "$level" $(seq 40000)
        printf '\\0\\0\\0\\n\\0\\0\\0\\0)\nfenlo.note=kept\n'
      } >"$dir/deep-$key"
    done
    ;;
  esac
}

# Inputs longer than libFuzzer's default (4 KB) where the fault needs them.
max_len() {
  case $1 in
  settings) echo 1048576 ;;
  *) echo 0 ;;
  esac
}

# An allocation no machine could hold fails as it does outside the sanitizers (glibc returns
# null; Qt's readers give up), instead of stopping the run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=0
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/artifacts" "$build/logs"
  log="$build/logs/$target.log"
  corpora=("$build/corpus/$target" "$root/fuzz/corpus/$target")
  make_seeds "$target"
  [ -d "$build/seeds/$target" ] && corpora+=("$build/seeds/$target")
  # One worker, bounded memory, and any input that takes seconds counts as a hang.
  if "$build/fuzz/fuzz-$target" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 \
    -max_len="$(max_len "$target")" -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" "${corpora[@]}" >"$log" 2>&1; then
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
