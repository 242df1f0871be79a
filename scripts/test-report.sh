# Shell functions the test scripts share to say what failed; sourced, not run.

# build_failed LOG: why a build failed, from its log: the lines that name an error, or the end of
# the log when none does (a linker or a cmake message may not), then where the whole log is.
build_failed() {
  local log="$1"
  if grep -qE 'error|Error' "$log"; then
    grep -E 'error|Error' "$log" | head -n 40 || true
  else
    tail -n 40 "$log"
  fi
  echo "the build failed; its whole output is in $log"
}

# run_program RUNNER PROGRAM [ARG...]: runs PROGRAM through RUNNER (a command such as
# kavrel_wine_run); "ok PROGRAM" (its file name) when it exits 0, else a failure that names it
# with its own exit code. Failures go through fail (sets failed=1, says it on stderr).
fail() {
  echo "FAIL $*" >&2
  failed=1
}
run_program() {
  local runner="$1" program="$2" rc=0
  shift 2
  "$runner" "$program" "$@" || rc=$?
  if ((rc == 0)); then
    echo "ok $(basename "$program")"
  else
    fail "$(basename "$program") (exit $rc)"
  fi
}
