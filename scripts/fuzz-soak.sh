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
# The processes go to the targets by weight: a document target's execution takes a thousand
# times a conversion's, so they get most of the machine, and short documents (SOAK_DOCUMENT_BYTES,
# default 512, for the inputs and for the documents the harnesses grow from them; CI's runs and
# fuzz.sh keep the 64 KB ones): each target then runs a million times or more in an hour.
declare -A weight=([conversion_fuzz]=1 [primitives_fuzz]=1 [tool_files_fuzz]=1
  [editing_session_fuzz]=3 [formatter_fuzz]=3 [command_line_fuzz]=5)
document_bytes=${SOAK_DOCUMENT_BYTES:-512}
total_weight=0
for target in "${fuzz_targets[@]}"; do total_weight=$(( total_weight + ${weight[$target]:-1} )); done
pids=()
summary=()
for target in "${fuzz_targets[@]}"; do
  processes=$(( jobs * ${weight[$target]:-1} / total_weight ))
  (( processes >= 1 )) || processes=1
  summary+=("$target:$processes")
  options=$(fuzz_options "$target")
  case "$target" in
    editing_session_fuzz | formatter_fuzz | command_line_fuzz)
      options=${options/-max_len=65536 -len_control=20/-max_len=$document_bytes} ;;
  esac
  mkdir -p "$soak/corpus/$target" "$soak/findings/$target"
  cp -r "fuzz/corpus/$target/." "$soak/corpus/$target/" 2>/dev/null || true
  # shellcheck disable=SC2086
  KAVREL_FUZZ_GROWN_LIMIT=$document_bytes ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build-fuzz/fuzz/$target" -fork="$processes" -ignore_crashes=1 -ignore_timeouts=1 \
    -ignore_ooms=1 -max_total_time="$seconds" $options \
    -artifact_prefix="$soak/findings/$target/" "$soak/corpus/$target" >"$soak/$target.log" 2>&1 &
  pids+=($!)
done
echo "soaking ${#fuzz_targets[@]} targets for ${seconds}s, processes: ${summary[*]}"
for pid in "${pids[@]}"; do wait "$pid" || true; done

total=0 found=0 slow_total=0
printf '%-22s %14s %9s %6s\n' target executions findings slow
for target in "${fuzz_targets[@]}"; do
  # Fork mode reports "#RUNS: cov: ..." lines; the last one holds the total.
  runs=$(grep -oE '^#[0-9]+:' "$soak/$target.log" | tail -1 | tr -dc 0-9)
  runs=${runs:-0}
  findings=$(find "$soak/findings/$target" -type f \( -name 'crash-*' -o -name 'timeout-*' \
    -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
  # Units above libFuzzer's -report_slow_units (10 s) are kept as slow-unit-* files: no failure,
  # but worth a look, since the harness's own time bound did not stop them.
  slow=$(find "$soak/findings/$target" -type f -name 'slow-unit-*' | wc -l)
  printf '%-22s %14d %9d %6d\n' "$target" "$runs" "$findings" "$slow"
  total=$(( total + runs )) found=$(( found + findings )) slow_total=$(( slow_total + slow ))
done
printf '%-22s %14d %9d %6d\n' total "$total" "$found" "$slow_total"

# Fork mode keeps the inputs but not the reports: each finding is run once more to say what it is.
# A time bound only just exceeded on a busy machine may not fail again on an idle one.
for finding in "$soak"/findings/*/{crash,timeout,oom,leak,slow-unit}-*; do
  [[ -f "$finding" ]] || continue
  target=$(basename "$(dirname "$finding")")
  reason=$("build-fuzz/fuzz/$target" "$finding" 2>&1 |
    grep -m1 -E 'took|ERROR: |^[a-z].*(changed|pass|refus|output|exit|undo|redo|file|work)' || true)
  echo "$finding: ${reason:-did not fail again}"
done
(( found == 0 ))
