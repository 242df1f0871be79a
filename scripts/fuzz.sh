#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (FUZZ_SECONDS, default
# 60) from the seed corpus in fuzz/corpus/TARGET. A finding fails the run; its input is left in
# build-fuzz/findings/TARGET. scripts/fuzz-soak.sh runs them all longer, on every core.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
source scripts/fuzz-targets.sh

scripts/install-deps.sh
build_fuzz_targets

status=0
for target in "${fuzz_targets[@]}"; do
  work="build-fuzz/corpus/$target" findings="build-fuzz/findings/$target"
  rm -rf "$work" "$findings"
  mkdir -p "$work" "$findings"
  cp -r "fuzz/corpus/$target/." "$work/" 2>/dev/null || true
  echo "fuzzing $target for ${seconds}s"
  # shellcheck disable=SC2046
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "build-fuzz/fuzz/$target" -max_total_time="$seconds" $(fuzz_options "$target") \
      -artifact_prefix="$findings/" -print_final_stats=1 "$work" >"build-fuzz/$target.log" 2>&1; then
    echo "FINDING in $target:"; tail -40 "build-fuzz/$target.log"; status=1
  else
    grep -E '^(stat::number_of_executed_units|Done)' "build-fuzz/$target.log" || true
  fi
done
exit $status
