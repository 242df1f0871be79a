#!/usr/bin/env bash
# The main job: build, then format the example program with kavrel-format and print the result.
# Usage: scripts/main-job.sh [FILE] [kavrel-format options...]   (default examples/inventory.pb)
# Standard output carries the formatted file alone; the installation and the build speak on
# standard error, and only when there is something to say. KAVREL_BUILD_DIR (default build)
# is the build folder; one that is already configured is built as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2
build="${KAVREL_BUILD_DIR:-build}"
mkdir -p "$build"
log="$build/main-job.log"
if ! {
  [[ -f "$build/CMakeCache.txt" ]] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" -j"$(nproc)" --target kavrel-format
} >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "main-job: the build failed; its whole output is in $log" >&2
  exit 1
fi
file="${1:-examples/inventory.pb}"
shift || true
"$build/host/formatter/kavrel-format" "$@" "$file"
