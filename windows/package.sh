#!/usr/bin/env bash
# Makes the Windows package from a built tree: BUILD_DIR/kavrel-VERSION-win64.zip, which unpacks to
# its files directly (no folder around them): kavrel.dll, kavrel-tool.exe and kavrel-tool.com,
# kavrel-format.exe, stripped; README-windows.txt, plain text made from the README's section
# "Using kavrel in the IDE" (windows/readme-text.awk); LICENSE.txt and THIRD-PARTY-NOTICES.txt.
# The texts have Windows line ends, for Notepad. Checks the stripped files' tables before zipping.
# Prints the package's path on its last line.
# Usage: windows/package.sh [BUILD_DIR]   (default: build-windows in the repository)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$(cd "${1:-$repo/build-windows}" && pwd)"
bin="$build_dir/bin"

version="$(sed -n 's/^project(kavrel VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")"
[[ -n "$version" ]] || { echo "package: no version in CMakeLists.txt" >&2; exit 1; }
name="kavrel-$version-win64"
stage="$build_dir/package/$name"
rm -rf "$build_dir/package"
mkdir -p "$stage"

for file in kavrel.dll kavrel-tool.exe kavrel-tool.com kavrel-format.exe; do
  [[ -f "$bin/$file" ]] || { echo "package: $bin/$file is not built" >&2; exit 1; }
  x86_64-w64-mingw32-strip --strip-all -o "$stage/$file" "$bin/$file"
done
"$repo/windows/check-exports.sh" "$stage/kavrel.dll" >/dev/null
"$repo/windows/check-exports.sh" --program --gui "$stage/kavrel-tool.exe" >/dev/null
"$repo/windows/check-exports.sh" --program "$stage/kavrel-tool.com" >/dev/null
"$repo/windows/check-exports.sh" --program "$stage/kavrel-format.exe" >/dev/null

awk -v version="$version" -f "$repo/windows/readme-text.awk" "$repo/README.md" \
  >"$stage/README-windows.txt"
grep -q "Editor Startup" "$stage/README-windows.txt" ||
  { echo "package: README.md has no section \"Using kavrel in the IDE\"" >&2; exit 1; }
sed 's/$/\r/' "$repo/LICENSE" >"$stage/LICENSE.txt"
sed 's/$/\r/' "$repo/THIRD-PARTY-NOTICES.txt" >"$stage/THIRD-PARTY-NOTICES.txt"

zip_file="$build_dir/$name.zip"
rm -f "$zip_file"
# The files carry the date of the commit they were built from, so the same tree gives the same zip.
stamp="$(git -C "$repo" log -1 --format=%cI 2>/dev/null || date -u +%Y-%m-%dT%H:%M:%SZ)"
touch -d "$stamp" "$stage"/*
(cd "$stage" && zip -q -X "$zip_file" kavrel.dll kavrel-tool.exe kavrel-tool.com \
  kavrel-format.exe README-windows.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)
echo "$zip_file"
