#!/usr/bin/env bash
# Cross-builds the Windows tree: static PCRE first (cached), then the DLL, the scenario runner and
# the Windows test programs, all into BUILD_DIR/bin. Prints the bin folder on its last line.
# Usage: windows/build.sh [BUILD_DIR]   (default: build-windows in the repository)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$repo/build-windows}"
mkdir -p "$build_dir"
build_dir="$(cd "$build_dir" && pwd)"

pcre_prefix="$("$repo/windows/build-pcre.sh" "$build_dir" | tail -n1)"

# One runtime folder, so that kavrel-replay.exe finds kavrel.dll beside it as a user's host would.
cmake -S "$repo" -B "$build_dir/tree" \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-mingw64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVREL_PCRE_ROOT="$pcre_prefix" \
  -DKAVREL_BENCHMARKS=OFF \
  -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$build_dir/bin" >"$build_dir/configure.log" 2>&1 ||
  { cat "$build_dir/configure.log" >&2; exit 1; }
cmake --build "$build_dir/tree" -j"${KAVREL_BUILD_JOBS:-$(nproc)}"

echo "$build_dir/bin"
