#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, as root; skips what is already there.
# Then unpacks Debian's sources of Scintilla (scite) and PCRE (pcre3) into third_party/ in the
# tree, once: configuring and the Windows build take them from there and change nothing on the
# system themselves. apt hands out sources only for a suite with a deb-src entry; when it has
# none, one is added next to Debian's own list.
# Usage: scripts/install-deps.sh [--windows]   (--windows adds the mingw-w64 toolchain and Wine)
# It says what it installs on standard error, in one line, so that a caller's standard output
# stays its own; apt's output is shown only when it fails.
set -euo pipefail

packages=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libpcre3-dev
          libcli11-dev libdtl-dev libeditorconfig-dev libacl1-dev libattr1-dev clang clang-format
          libclang-rt-14-dev
          dpkg-dev xz-utils)
# dpkg-dev unpacks the Scintilla and PCRE sources that the build fetches from Debian.
if [[ "${1:-}" == "--windows" ]]; then
  packages+=(g++-mingw-w64-x86-64 wine64 zip unzip)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}" >&2
  log="$(mktemp "${TMPDIR:-/tmp}/kavrel-install-deps.XXXXXX")"
  export DEBIAN_FRONTEND=noninteractive
  if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
      >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "install-deps: apt-get failed; its whole output is in $log" >&2
    exit 1
  fi
  rm -f "$log"
fi

repo="$(cd "$(dirname "$0")/.." && pwd)"
for source in scite pcre3; do
  "$repo/scripts/fetch-debian-source.sh" "$source" "$repo/third_party" >/dev/null
done
