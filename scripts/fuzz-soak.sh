#!/usr/bin/env bash
# A long fuzzing run, not part of CI: every target at once for SECONDS (default 600) on all cores
# (JOBS, default one per processor, shared out among the targets), in libFuzzer's fork mode, so a
# finding is kept and the run goes on. Prints each target's executions and findings; exits 1 if
# there were any. Findings are left in build-fuzz/soak/findings/TARGET.
#   scripts/fuzz-soak.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${SOAK_SECONDS:-600}}
jobs=${JOBS:-$(nproc)}
source scripts/fuzz-targets.sh

scripts/install-deps.sh
build_fuzz_targets >/dev/null

soak=build-fuzz/soak
rm -rf "$soak"
per_target=$(( jobs / ${#fuzz_targets[@]} ))
(( per_target >= 1 )) || per_target=1
pids=()
for target in "${fuzz_targets[@]}"; do
  mkdir -p "$soak/corpus/$target" "$soak/findings/$target"
  cp -r "fuzz/corpus/$target/." "$soak/corpus/$target/" 2>/dev/null || true
  # shellcheck disable=SC2046
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build-fuzz/fuzz/$target" -fork="$per_target" -ignore_crashes=1 -ignore_timeouts=1 \
    -ignore_ooms=1 -max_total_time="$seconds" $(fuzz_options "$target") \
    -artifact_prefix="$soak/findings/$target/" "$soak/corpus/$target" >"$soak/$target.log" 2>&1 &
  pids+=($!)
done
echo "soaking ${#fuzz_targets[@]} targets for ${seconds}s, $per_target processes each"
for pid in "${pids[@]}"; do wait "$pid" || true; done

total=0 found=0
printf '%-22s %14s %9s\n' target executions findings
for target in "${fuzz_targets[@]}"; do
  # Fork mode reports "#RUNS: cov: ..." lines; the last one holds the total.
  runs=$(grep -oE '^#[0-9]+:' "$soak/$target.log" | tail -1 | tr -dc 0-9)
  runs=${runs:-0}
  findings=$(find "$soak/findings/$target" -type f \( -name 'crash-*' -o -name 'timeout-*' \
    -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
  printf '%-22s %14d %9d\n' "$target" "$runs" "$findings"
  total=$(( total + runs )) found=$(( found + findings ))
done
printf '%-22s %14d %9d\n' total "$total" "$found"

# Fork mode keeps the inputs but not the reports: each finding is run once more to say what it is.
# A time bound only just exceeded on a busy machine may not fail again on an idle one.
for finding in "$soak"/findings/*/{crash,timeout,oom,leak}-*; do
  [[ -f "$finding" ]] || continue
  target=$(basename "$(dirname "$finding")")
  reason=$("build-fuzz/fuzz/$target" "$finding" 2>&1 |
    grep -m1 -E 'took|ERROR: |^[a-z].*(changed|pass|refus|output|exit|undo|redo|file|work)' || true)
  echo "$finding: ${reason:-did not fail again}"
done
(( found == 0 ))
