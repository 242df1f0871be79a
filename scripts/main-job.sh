#!/usr/bin/env bash
# The main job: build, then format the example program with kavrel-format and print the result.
# Usage: scripts/main-job.sh [FILE] [kavrel-format options...]   (default examples/inventory.pb)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target kavrel-format >/dev/null
file="${1:-examples/inventory.pb}"
shift || true
build/host/format/kavrel-format "$@" "$file"
