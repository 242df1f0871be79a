#!/usr/bin/env bash
# Checks a built kavrel.dll: it exports exactly the undecorated WndProc and imports system DLLs
# only, so a user can drop it next to the IDE without any runtime DLL. With --program, checks a
# shipped program instead (kavrel-tool.exe, kavrel-format.exe): system DLLs only, and with --gui
# also that it is a Windows GUI program, which opens no console window when the IDE starts it.
# Usage: windows/check-exports.sh DLL
#        windows/check-exports.sh --program [--gui] EXE
set -euo pipefail
mode=dll
gui=0
if [[ "${1:-}" == "--program" ]]; then
  mode=program
  shift
  if [[ "${1:-}" == "--gui" ]]; then
    gui=1
    shift
  fi
fi
dll="$1"
objdump=x86_64-w64-mingw32-objdump
[[ -f "$dll" ]] || { echo "check-exports: no $dll" >&2; exit 1; }
dump="$("$objdump" -p "$dll")"

# Every address-table entry, named or by ordinal only, and every name.
mapfile -t addresses < <(awk '/^Export Address Table -- Ordinal Base/ { on = 1; next }
                              on && /^$/ { exit } on && /^\t\[/ { print }' <<<"$dump")
mapfile -t names < <(awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
                          on && /^$/ { exit } on { sub(/^[ \t]*\[[ 0-9]*\][ \t]*/, ""); print }' <<<"$dump")
mapfile -t imports < <(sed -n 's/^[ \t]*DLL Name: //p' <<<"$dump")

failed=0
if [[ $mode == dll ]]; then
  if ((${#addresses[@]} != 1)) || ((${#names[@]} != 1)) || [[ "${names[0]:-}" != "WndProc" ]]; then
    echo "FAIL exports of $dll: ${#addresses[@]} entries, names: ${names[*]:-(none)}" >&2
    failed=1
  fi
elif ((gui)) && ! grep -q '^Subsystem[[:space:]]*00000002' <<<"$dump"; then
  echo "FAIL $dll is not a Windows GUI program" >&2
  failed=1
fi
for name in "${imports[@]}"; do
  case "${name,,}" in
    kernel32.dll | user32.dll | msvcrt.dll | api-ms-win-*.dll) ;;
    # Also part of every Windows: the shell (the tool opens the settings with it) and what the
    # Scintilla control inside kavrel-format.exe draws and types with. The DLL needs none of them.
    shell32.dll | gdi32.dll | imm32.dll | msimg32.dll | ole32.dll | oleaut32.dll)
      [[ $mode == program ]] || { echo "FAIL $dll imports $name" >&2; failed=1; } ;;
    *) echo "FAIL $dll imports $name, which is not a system DLL" >&2; failed=1 ;;
  esac
done
if ((${#imports[@]} == 0)); then
  echo "FAIL $dll: no import table found" >&2
  failed=1
fi
((failed == 0)) || exit 1
if [[ $mode == dll ]]; then
  echo "ok exports of $(basename "$dll"): WndProc; imports: ${imports[*]}"
else
  echo "ok imports of $(basename "$dll"): ${imports[*]}"
fi
