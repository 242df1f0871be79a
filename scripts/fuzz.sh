#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (FUZZ_SECONDS, default
# 60) from the seed corpus in fuzz/corpus/TARGET. A finding fails the run; its input is left in
# build-fuzz/findings/TARGET.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}

scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVREL_FUZZ=ON \
  -DKAVREL_TESTS=OFF -DKAVREL_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target conversion_fuzz primitives_fuzz editing_session_fuzz \
  formatter_fuzz tool_files_fuzz

status=0
for target in conversion_fuzz primitives_fuzz editing_session_fuzz formatter_fuzz tool_files_fuzz; do
  work="build-fuzz/corpus/$target" findings="build-fuzz/findings/$target"
  rm -rf "$work" "$findings"
  mkdir -p "$work" "$findings"
  cp -r "fuzz/corpus/$target/." "$work/" 2>/dev/null || true
  echo "fuzzing $target for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
      -artifact_prefix="$findings/" -print_final_stats=1 "$work" >"build-fuzz/$target.log" 2>&1; then
    echo "FINDING in $target:"; tail -40 "build-fuzz/$target.log"; status=1
  else
    grep -E '^(stat::number_of_executed_units|Done)' "build-fuzz/$target.log" || true
  fi
done
exit $status
