#!/usr/bin/env bash
# A long fuzzing run, not part of CI: every target at once for SECONDS (default 600) on JOBS
# processes (default one per processor); a finding is kept and its process starts again. Prints
# each target's processes, executions, executions a second per process, findings and slow units,
# as a plain table and as the README's table, then runs each finding again to say what it is;
# exits 1 if there were any. Findings are left in build-fuzz/soak/findings/TARGET.
#   scripts/fuzz-soak.sh [SECONDS]
# SOAK_TARGETS (default every target) runs some of them only, for a trial of their speed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${SOAK_SECONDS:-600}}
jobs=${JOBS:-$(nproc)}
source scripts/fuzz-targets.sh
read -r -a targets <<<"${SOAK_TARGETS:-${fuzz_targets[*]}}"

scripts/install-deps.sh
build_fuzz_targets >/dev/null

soak=build-fuzz/soak
rm -rf "$soak"
# A fast target (one execution in tens of microseconds) reaches its millions on one process; the
# others share the rest of the machine by what one execution costs them, measured on 512-byte
# documents (tenths of a millisecond of one process, fuzzing: libFuzzer's own work included), so
# that each runs about as many times as the others. A target not listed counts as 50.
declare -A fast=([conversion_fuzz]=1 [primitives_fuzz]=1 [tool_files_fuzz]=1)
declare -A cost=([editing_session_fuzz]=55 [command_line_fuzz]=50 [line_shortcuts_fuzz]=25
  [formatter_fuzz]=25)
document_bytes=${SOAK_DOCUMENT_BYTES:-512}

declare -A processes
slow_cost=0 slow_count=0 rest=$jobs
for target in "${targets[@]}"; do
  if [[ -n ${fast[$target]:-} ]]; then
    processes[$target]=1 rest=$(( rest - 1 ))
  else
    slow_cost=$(( slow_cost + ${cost[$target]:-50} )) slow_count=$(( slow_count + 1 ))
  fi
done
# Each slow target gets its share of what is left, rounded down but at least one; the processes
# the rounding left over go one each to the targets that lost most by it.
given=0
for target in "${targets[@]}"; do
  [[ -z ${fast[$target]:-} ]] || continue
  share=$(( rest > 0 ? rest * ${cost[$target]:-50} / slow_cost : 0 ))
  processes[$target]=$(( share > 0 ? share : 1 ))
  given=$(( given + processes[$target] ))
done
while (( slow_count > 0 && given < rest )); do
  best="" best_loss=-1
  for target in "${targets[@]}"; do
    [[ -z ${fast[$target]:-} ]] || continue
    loss=$(( rest * ${cost[$target]:-50} * 1000 / slow_cost - processes[$target] * 1000 ))
    if (( loss > best_loss )); then best=$target best_loss=$loss; fi
  done
  processes[$best]=$(( processes[$best] + 1 )) given=$(( given + 1 ))
done

# Each process is a plain libFuzzer run on the target's one corpus folder, which every process of
# the target adds to and reads back (-reload). A run that finds something stops with its input
# kept; its process starts again for the time that is left. (libFuzzer's fork mode would go on by
# itself, but its short-lived children ran the document targets at a third of this speed.)
lane() {
  local target=$1 lane=$2 options=$3 run=0 left
  while left=$(( end - $(date +%s) )); (( left > 5 )); do
    run=$(( run + 1 ))
    # shellcheck disable=SC2086
    KAVREL_FUZZ_GROWN_LIMIT=$document_bytes ASAN_OPTIONS=detect_leaks=1 \
      UBSAN_OPTIONS=print_stacktrace=1 "build-fuzz/fuzz/$target" -max_total_time="$left" \
      -print_final_stats=1 $options -artifact_prefix="$soak/findings/$target/" \
      "$soak/corpus/$target" >"$soak/logs/$target.$lane.$run.log" 2>&1 || true
  done
}

mkdir -p "$soak/logs"
end=$(( $(date +%s) + seconds ))
pids=()
summary=()
for target in "${targets[@]}"; do
  summary+=("$target:${processes[$target]}")
  options=$(fuzz_options "$target")
  # The soak trades document length for executions: short inputs, and short documents grown
  # from them (KAVREL_FUZZ_GROWN_LIMIT); CI's runs and fuzz.sh keep the 64 KB ones.
  case "$target" in
    editing_session_fuzz | formatter_fuzz | command_line_fuzz)
      options=${options/-max_len=65536 -len_control=20/-max_len=$document_bytes} ;;
  esac
  mkdir -p "$soak/corpus/$target" "$soak/findings/$target"
  cp -r "fuzz/corpus/$target/." "$soak/corpus/$target/" 2>/dev/null || true
  for (( lane = 1; lane <= processes[$target]; lane++ )); do
    lane "$target" "$lane" "$options" &
    pids+=($!)
  done
done
echo "soaking ${#targets[@]} targets for ${seconds}s on $jobs processes: ${summary[*]}"
for pid in "${pids[@]}"; do wait "$pid" || true; done

# 1234567 as 1,234,567, as the README writes counts.
grouped() { printf '%d' "$1" | sed -E ':a; s/^([0-9]+)([0-9]{3})/\1,\2/; ta'; }

total=0 found=0 slow_total=0
rows=()
printf '%-22s %9s %14s %14s %9s %6s\n' target processes executions 'per s and proc' findings slow
for target in "${targets[@]}"; do
  # Every run ends with its final statistics, a run that found something too.
  runs=$(cat "$soak/logs/$target".*.log | grep -a '^stat::number_of_executed_units:' |
    awk '{ sum += $2 } END { print sum + 0 }')
  findings=$(find "$soak/findings/$target" -type f \( -name 'crash-*' -o -name 'timeout-*' \
    -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
  # Units above libFuzzer's -report_slow_units (10 s) are kept as slow-unit-* files: no failure,
  # but worth a look, since the harness's own time bound did not stop them.
  slow=$(find "$soak/findings/$target" -type f -name 'slow-unit-*' | wc -l)
  rate=$(( runs / seconds / processes[$target] ))
  printf '%-22s %9d %14d %14d %9d %6d\n' "$target" "${processes[$target]}" "$runs" "$rate" \
    "$findings" "$slow"
  rows+=("| \`$target\` | ${processes[$target]} | $(grouped "$runs") | $findings | $slow |")
  total=$(( total + runs )) found=$(( found + findings )) slow_total=$(( slow_total + slow ))
done
printf '%-22s %9d %14d %14s %9d %6d\n' total "$jobs" "$total" '' "$found" "$slow_total"

echo
echo "For the README:"
echo "| Target | Processes | Executions | Findings | Slow units |"
echo "| --- | ---: | ---: | ---: | ---: |"
printf '%s\n' "${rows[@]}"
echo "| total | $jobs | $(grouped "$total") | $found | $slow_total |"
echo

# Fork mode keeps the inputs but not the reports: each finding is run once more to say what it is.
# A time bound only just exceeded on a busy machine may not fail again on an idle one.
for finding in "$soak"/findings/*/{crash,timeout,oom,leak,slow-unit}-*; do
  [[ -f "$finding" ]] || continue
  target=$(basename "$(dirname "$finding")")
  reason=$(KAVREL_FUZZ_GROWN_LIMIT=$document_bytes "build-fuzz/fuzz/$target" "$finding" 2>&1 |
    grep -a -m1 -E 'took|ERROR: |^[a-z].*(changed|pass|refus|output|exit|undo|redo|file|work|differ)' ||
    true)
  # A fault that needs what earlier inputs left in a kept engine passes alone; the run that found
  # it said so in its log (formatter_fuzz checks a failure again in a new engine).
  if [[ -z $reason ]]; then
    log=$(grep -l -a -F "Test unit written to $finding" "$soak"/logs/"$target".*.log | head -1 ||
      true)
    [[ -z $log ]] || reason=$(grep -a -m1 '^in a new engine' "$log" || true)
    reason=${reason:+did not fail again alone; $reason}
  fi
  echo "$finding: ${reason:-did not fail again}"
done
(( found == 0 ))
