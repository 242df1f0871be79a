#!/usr/bin/env bash
# The test scripts' own reports: a failed build is always explained, also when its log names no
# error, and a failing program is reported with its own exit code. Run as the scripts run them,
# under set -euo pipefail.
# Usage: tests/scripts/test_report_test.sh REPORT_FUNCTIONS
set -euo pipefail
source "$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
problems=0
expect() { # expect DESCRIPTION TEXT PATTERN
  if ! grep -qE -- "$3" <<<"$2"; then
    echo "FAIL $1: no '$3' in:" >&2
    printf '%s\n' "$2" >&2
    problems=1
  fi
}

# A log with error lines: those, and where the log is.
printf 'step 1\nfoo.cpp:3: error: bad\nstep 2\n' >"$work/errors.log"
out="$( (build_failed "$work/errors.log") 2>&1 || echo "exit $?")"
expect "a log with errors" "$out" "foo.cpp:3: error: bad"
expect "a log with errors" "$out" "^the build failed; its whole output is in $work/errors.log$"

# A log without any: its end, and still where the log is (the linker's words, say).
printf 'collect2: ld returned 1 exit status\nmake: *** [all] Stop.\n' >"$work/quiet.log"
out="$( (build_failed "$work/quiet.log") 2>&1 || echo "exit $?")"
expect "a log without errors" "$out" "ld returned 1 exit status"
expect "a log without errors" "$out" "^the build failed; its whole output is in $work/quiet.log$"

# A program's exit code as it was, not that of the command that named it.
printf 'exit "$1"\n' >"$work/exits-with"
for code in 0 1 3 42; do
  failed=0
  out="$( (run_program bash "$work/exits-with" "$code"; echo "failed=$failed") 2>&1)"
  if ((code == 0)); then
    expect "a passing program" "$out" "^ok exits-with$"
    expect "a passing program" "$out" "^failed=0$"
  else
    expect "a program that exits $code" "$out" "^FAIL exits-with \\(exit $code\\)$"
    expect "a program that exits $code" "$out" "^failed=1$"
  fi
done

exit "$problems"
