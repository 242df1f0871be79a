#!/usr/bin/env bash
# Reads linker maps (GNU ld -Map) and fails when something the program links has no section in
# the notices file: every archive member and start-up object linked in, the header-only dtl by
# its symbols, and the shared libraries it needs. A component this script does not know fails
# too, so that a new library cannot slip in without its notice.
# Usage: scripts/check-notices.sh NOTICES MAP...
set -euo pipefail
notices="$1"
shift
[[ -f "$notices" ]] || { echo "check-notices: no $notices" >&2; exit 1; }

# The section names: the line after each rule of dashes that opens a section.
mapfile -t sections < <(awk 'BEGIN { rule = sprintf("%78s", ""); gsub(/ /, "-", rule) }
                              $0 == rule { getline; if ($0 != rule && $0 !~ /^Used in:/) print }' "$notices")
has_section() {
  local name
  for name in "${sections[@]}"; do [[ "$name" == "$1" ]] && return 0; done
  return 1
}

# component PATH: the notices section for a linked file, "ours" for the project's own, or
# "unknown".
component() {
  local path="$1" name
  name="$(basename "$path")"
  case "$name" in
    libkavrel_*.a | objects.a | *.rc.res | *.cpp.o | *.cpp.obj) echo ours ;;
    libscintilla*.a) echo Scintilla ;;
    libpcre.a | libpcre.so*) echo PCRE ;;
    libstdc++.a | libsupc++.a | libstdc++.so*) echo "libstdc++" ;;
    libgcc.a | libgcc_eh.a | libgcc_s.so* | crtbegin*.o | crtend*.o | crtfastmath.o) echo libgcc ;;
    libeditorconfig.so*) echo "EditorConfig core library" ;;
    libacl.so*) echo libacl ;;
    libattr.so*) echo libattr ;;
    libwinpthread.a) echo winpthreads ;;
    *)
      if [[ "$path" == *mingw32* ]]; then
        case "$name" in
          libpthread.a) echo winpthreads ;;
          crt*.o | dllcrt*.o | lib*.a) echo "mingw-w64 runtime" ;;
          *) echo unknown ;;
        esac
      else
        case "$name" in
          Scrt1.o | crt1.o | crti.o | crtn.o | libc.so* | libc_nonshared.a | libm.so* | \
            libmvec.so* | ld-linux*.so*) echo "GNU C Library" ;;
          *) echo unknown ;;
        esac
      fi
      ;;
  esac
}

failed=0
for map in "$@"; do
  [[ -f "$map" ]] || { echo "FAIL no link map $map" >&2; failed=1; continue; }
  # Archive members linked in ("archive(member)" at the start of a line), start-up objects
  # (LOAD of an object file), and the shared libraries the program needs.
  mapfile -t linked < <(
    awk '/^[^ \t(][^ \t]*\.a\(/ { sub(/\(.*/, ""); print }
         /^LOAD [^ ]+\.o$/ { print $2 }
         /^As-needed library included/ { needed = 1; next }
         needed && /^[^ \t]+\.so[.0-9]*[ \t]/ { print $1; seen = 1 }
         needed && seen && /^$/ { needed = 0 }' "$map" | sort -u)
  grep -q '_ZN3dtl' "$map" && linked+=("dtl-header-only")
  declare -A found=()
  for path in "${linked[@]}"; do
    if [[ "$path" == dtl-header-only ]]; then
      name=dtl
    else
      name="$(component "$path")"
    fi
    case "$name" in
      ours) ;;
      unknown)
        echo "FAIL $(basename "$map"): no notice is known for $path" >&2
        failed=1
        ;;
      *) found["$name"]=1 ;;
    esac
  done
  for name in "${!found[@]}"; do
    if ! has_section "$name"; then
      echo "FAIL $(basename "$map"): links $name, which has no section in $(basename "$notices")" >&2
      failed=1
    fi
  done
  names="$(printf '%s\n' "${!found[@]}" | sort | paste -sd, - | sed 's/,/, /g')"
  ((failed)) || echo "ok notices for $(basename "$map" .map): $names"
  unset found
done
exit "$failed"
