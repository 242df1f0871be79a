#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build (unit, contract and scenario tests), then
# the Windows DLL and scenario runner, cross-built and run under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh --windows
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

if [[ -x windows/test-under-wine.sh ]]; then
  windows/test-under-wine.sh
fi
