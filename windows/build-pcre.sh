#!/usr/bin/env bash
# Builds PCRE 8.x as a static library for 64-bit Windows from Debian's own source package, which
# scripts/install-deps.sh unpacks into third_party/ (or from the unpacked source KAVREL_PCRE_SOURCE
# names), into BUILD_DIR/pcre (build tree and install prefix). Nothing of it is committed, and
# nothing outside the tree is changed; a second run reuses what is there. Prints the install
# prefix on its last line.
# Usage: [KAVREL_PCRE_SOURCE=DIR] windows/build-pcre.sh BUILD_DIR
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$(mkdir -p "$1" && cd "$1" && pwd)"
work="$build_dir/pcre"
prefix="$work/install"

# The stamp tells a tree built with the JIT from one built before without it.
if [[ -f "$prefix/lib/libpcre.a" && -f "$prefix/include/pcre.h" && -f "$prefix/jit-on" ]]; then
  echo "$prefix"
  exit 0
fi
rm -rf "$work/build" "$prefix"
mkdir -p "$work"

src_dir="${KAVREL_PCRE_SOURCE:-}"
if [[ -z "$src_dir" ]]; then
  src_dir="$(find "$repo/third_party" -maxdepth 1 -type d -name 'pcre3-[0-9]*' 2>/dev/null | sort | tail -n1 || true)"
fi
if [[ -z "$src_dir" || ! -f "$src_dir/CMakeLists.txt" || ! -f "$src_dir/pcre_compile.c" ]]; then
  echo "build-pcre: no PCRE source: none unpacked in $repo/third_party/pcre3-* (run" \
    "scripts/install-deps.sh, which unpacks Debian's pcre3 source there) and KAVREL_PCRE_SOURCE" \
    "('${KAVREL_PCRE_SOURCE:-}') names no PCRE 8.x source folder" >&2
  exit 1
fi

# Only the 8-bit C library is needed, with its JIT compiler: no C++ wrapper, no grep, no tests.
cmake -S "$src_dir" -B "$work/build" \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-mingw64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_SHARED_LIBS=OFF \
  -DPCRE_BUILD_PCRE8=ON -DPCRE_BUILD_PCRE16=OFF -DPCRE_BUILD_PCRE32=OFF \
  -DPCRE_BUILD_PCRECPP=OFF -DPCRE_BUILD_PCREGREP=OFF -DPCRE_BUILD_TESTS=OFF \
  -DPCRE_SUPPORT_JIT=ON -DPCRE_SUPPORT_LIBBZ2=OFF -DPCRE_SUPPORT_LIBZ=OFF \
  -DPCRE_SUPPORT_LIBREADLINE=OFF -DPCRE_SUPPORT_LIBEDIT=OFF \
  -Wno-dev >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" --target install -j"${KAVREL_BUILD_JOBS:-$(nproc)}" >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log" >&2; exit 1; }

touch "$prefix/jit-on"
echo "$prefix"
