#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, as root; skips what is already there.
# Usage: scripts/install-deps.sh [--windows]   (--windows adds the mingw-w64 toolchain and Wine)
set -euo pipefail

packages=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libpcre3-dev
          libcli11-dev libdtl-dev clang clang-format libclang-rt-14-dev)
if [[ "${1:-}" == "--windows" ]]; then
  packages+=(g++-mingw-w64-x86-64 wine64 dpkg-dev zip unzip)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
