#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build (unit, contract and scenario tests), then
# the Windows DLL and scenario runner, cross-built and run under Wine. The build's and the tests'
# own output goes to log files named at the end; what is shown here is the summaries, ctest's
# "N% tests passed, M tests failed out of K" line among them, and whatever failed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/test-report.sh
jobs=$(nproc)
mkdir -p build
log="$PWD/build/test.log"
: >"$log"

scripts/install-deps.sh --windows
echo "building (log: $log)"
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build build -j"$jobs"; } \
    >>"$log" 2>&1; then
  build_failed "$log"
  exit 1
fi

echo "running the tests"
status=0
ctest --test-dir build --output-on-failure -j"$jobs" >>"$log" 2>&1 || status=1
# The summary line, and on a failure ctest's list of the failed tests.
grep -E '^[0-9]+% tests passed' "$log" || echo "ctest gave no summary (exit $status)"
if ((status != 0)); then
  sed -n '/^The following tests FAILED:/,$p' "$log"
fi

if [[ -x windows/test-under-wine.sh ]]; then
  wine_log="$PWD/build/test-windows.log"
  echo "building and testing the Windows tree under Wine (log: $wine_log)"
  wine_status=0
  windows/test-under-wine.sh >"$wine_log" 2>&1 || wine_status=$?
  grep -E '^(FAIL|ok scenarios|ok inert|ok notices|ok the package|Windows tests)' "$wine_log" || true
  if ((wine_status != 0)); then
    grep -q '^Windows tests FAILED' "$wine_log" || tail -n 30 "$wine_log"
    status=1
  fi
fi
echo "full output: $log${wine_log:+ and $wine_log}"
exit "$status"
