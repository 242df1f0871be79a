#!/usr/bin/env bash
# Fetches and unpacks the source of a Debian package into DEST, once: a second run finds the tree
# that is there. Nothing of it is committed. Prints the unpacked source folder on its last line.
# Only scripts/install-deps.sh runs it: it may add a deb-src entry to apt's sources.
# Usage: scripts/fetch-debian-source.sh PACKAGE DEST
set -euo pipefail
package="$1"
dest="$(mkdir -p "$2" && cd "$2" && pwd)"

existing=$(find "$dest" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n1)
if [[ -n "$existing" ]]; then
  echo "$existing"
  exit 0
fi

# apt only hands out sources for suites it has a deb-src entry for. Debian 12 lists its archive in
# debian.sources; a copy of the first entry with Types: deb-src is enough.
if ! apt-get source --print-uris "$package" >/dev/null 2>&1; then
  sources=/etc/apt/sources.list.d/debian.sources
  target=/etc/apt/sources.list.d/kavrel-deb-src.sources
  [[ -r "$sources" ]] || { echo "fetch-debian-source: no $sources to copy a deb-src entry from" >&2; exit 1; }
  awk 'BEGIN { RS = ""; ORS = "\n" } NR == 1 { sub(/Types:[^\n]*/, "Types: deb-src"); print; exit }' \
    "$sources" >"$target"
  apt-get update -qq
fi
command -v dpkg-source >/dev/null || {
  echo "fetch-debian-source: dpkg-source is missing (Debian: dpkg-dev)" >&2
  exit 1
}

# A lock keeps two builds that share DEST from unpacking over each other.
exec 9>"$dest/.fetch-$package.lock"
flock 9
existing=$(find "$dest" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n1)
if [[ -z "$existing" ]]; then
  (cd "$dest" && apt-get source -qq "$package" >/dev/null 2>"$dest/apt-source-$package.log") || {
    cat "$dest/apt-source-$package.log" >&2
    exit 1
  }
  existing=$(find "$dest" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n1)
fi
[[ -n "$existing" ]] || { echo "fetch-debian-source: $package did not unpack" >&2; exit 1; }
echo "$existing"
