#!/usr/bin/env bash
# Follows README-windows.txt of the package step by step, as a new user would, in the Wine prefix
# of the calling run: what the package holds, install where the text says, register the tool as
# its table says (an IDE stand-in starts the command line on Editor startup), see that it works as
# it says, the settings file where and as it says and changed live, the format-on-shortcut tool
# with its arguments, the console commands, and the uninstall steps, after which nothing of
# kavrel is left. Each step the text does not bear out is a failure.
# Usage: windows/follow-readme.sh PACKAGE BIN_DIR   (in the prefix WINEPREFIX names)
set -uo pipefail
source "$(dirname "$0")/wine-env.sh"
kavrel_find_wine || exit 1
package="$1"
bin="$2"
work="$(mktemp -d)"
failed=0
fail() {
  echo "FAIL README-windows.txt: $*" >&2
  failed=1
}
ok() { echo "ok README-windows.txt: $*"; }

# Windows paths of the prefix as Unix ones.
unix_path() { "$WINE64" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
windows_path() { "$WINE64" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
# A command typed in cmd.exe (a batch file holds it, so that its quotes reach cmd as typed); its
# output and exit code.
prompt() {
  printf '@echo off\r\n%s\r\nexit /b %%errorlevel%%\r\n' "$1" >"$work/typed.cmd"
  local out code
  # pipefail: the substitution's status is cmd's.
  out="$("$WINE64" cmd /c "$(windows_path "$work/typed.cmd")" 2>&1 | tr -d '\r')"
  code=$?
  # Wine's cmd was seen once not to find a program in the current folder that the command before
  # had found there: that failure alone is typed again.
  if ((code != 0)) && grep -q "Can't recognize" <<<"$out"; then
    out="$("$WINE64" cmd /c "$(windows_path "$work/typed.cmd")" 2>&1 | tr -d '\r')"
    code=$?
  fi
  printf '%s\n' "$out"
  return "$code"
}

unzip -q -o "$package" README-windows.txt -d "$work"
readme="$work/README-windows.txt"
text="$(tr -d '\r' <"$readme" | sed '1s/^\xEF\xBB\xBF//')"
# The value of a field in one of the text's tables: the words after the field's name.
field() { # TABLE_HEADING FIELD
  awk -v heading="$1" -v name="$2" '$0 == heading { on = 1 } on && index($0, "  " name "  ") == 1 {
      sub("^  " name " +", ""); print; exit }' <<<"$text"
}

# Plain text for Notepad.
if grep -qv $'\r$' "$readme"; then fail "a line without CR LF"; else ok "CR LF throughout"; fi
if grep -qE '`|\*\*|\]\(|^#|^\||^```' <<<"$text"; then
  fail "Markdown syntax: $(grep -E '`|\*\*|\]\(|^#|^\||^```' <<<"$text" | head -n 3)"
else
  ok "no Markdown syntax"
fi
version="$(basename "$package" | sed 's/^kavrel-\(.*\)-win64\.zip$/\1/')"
grep -q "^kavrel $version for the PureBasic IDE$" <<<"$text" && ok "names version $version" ||
  fail "does not name the version $version"

# What is in the package: exactly the files it lists, at the top level.
listed="$(awk '/^What is in the package$/ { on = 1; next } on && /^[A-Z]/ && !/^The package/ { exit }
               on && /^  [^ ]+\.(dll|exe|com|txt)  / { print $1 }' <<<"$text" | sort)"
zipped="$(unzip -Z1 "$package" | sort)"
[[ -n "$listed" && "$listed" == "$zipped" ]] && ok "lists the package's files: $(tr '\n' ' ' <<<"$zipped")" ||
  fail "lists $(tr '\n' ' ' <<<"$listed")but the zip holds $(tr '\n' ' ' <<<"$zipped")"

# Install: unzip into the folder it gives as the example.
install="$(sed -n 's/.*for example \(C:\\[^ ]*\)\..*/\1/p' <<<"$text" | head -n1)"
[[ -n "$install" ]] || fail "names no install folder"
install_unix="$(unix_path "$install")"
[[ "$install_unix" == "$WINEPREFIX"/* ]] || { fail "no folder of the prefix for $install"; exit 1; }
rm -rf "$install_unix"
mkdir -p "$install_unix"
unzip -q "$package" -d "$install_unix"

# Register the tool: the IDE starts the command line on Editor startup, without waiting.
command="$(field "Register the tool" "Command line" | awk '{ print $1 }')"
arguments="$(field "Register the tool" "Arguments")"
event="$(field "Register the tool" "Event to trigger the tool")"
wait="$(field "Register the tool" "Wait until tool quits")"
[[ "$command" == "$install\\kavrel-tool.exe" && "$arguments" == "leave empty" &&
   "$event" == "Editor Startup" && "$wait" == "off" ]] &&
  ok "registers $command on $event" ||
  fail "register table: command '$command', arguments '$arguments', event '$event', wait '$wait'"

# See that it works: type what it says, and the line becomes what it says.
typed="$(tr '\n' ' ' <<<"$text" | sed -n 's/.*In a source, type \(.*\) and then a comma: the line becomes .*/\1/p')"
becomes="$(tr '\n' ' ' <<<"$text" | sed -n 's/.*and then a comma: the line becomes \(.*\) and a  *space\..*/\1/p')"
appdata="$(prompt 'echo %APPDATA%')"
preferences="$appdata\\PureBasic"
preferences_unix="$(unix_path "$preferences")"
[[ "$preferences_unix" == "$WINEPREFIX"/* ]] || { fail "no folder of the prefix for $preferences"; exit 1; }
rm -rf "$preferences_unix"
status="$work/ide-status.txt"
quit="$work/quit"
"$WINE64" "$bin/kavrel-readme-ide.exe" "\"$command\"" "$typed," "$(windows_path "$status")" \
  "$(windows_path "$quit")" &
ide_pid=$!
for _ in $(seq 100); do grep -q "served;\|not " "$status" 2>/dev/null && break; sleep 0.2; done
if grep -qF "the line is now: $becomes |" "$status" 2>/dev/null; then
  ok "typing '$typed,' gives '$becomes '"
else
  fail "typing '$typed,' should give '$becomes ': $(tr -d '\r' <"$status" 2>/dev/null)"
fi

# The status from a command prompt.
out="$(prompt "$install\\kavrel-tool --status")"
code=$?
if ((code == 0)) && grep -q "serves the IDE process" <<<"$out" &&
    grep -qF "settings: $preferences\\kavrel.ini: read" <<<"$out"; then
  ok "kavrel-tool --status in a command prompt"
else
  fail "kavrel-tool --status (exit $code): $out"
fi

# Settings: the file where it says, with the lines it shows; a change reaches the open source.
ini_block="$(awk '/^On its first start the tool writes kavrel.ini/ { on = 1 } on && /^    / { sub(/^    /, ""); print }
                  on && /^  - / { exit }' <<<"$text")"
ini="$preferences_unix/kavrel.ini"
missing=""
while IFS= read -r line; do
  [[ -n "$line" ]] && ! tr -d '\r' <"$ini" 2>/dev/null | grep -qxF "$line" && missing+="$line; "
done <<<"$ini_block"
[[ -f "$ini" && -n "$ini_block" && -z "$missing" ]] && ok "kavrel.ini in $preferences as shown" ||
  fail "kavrel.ini in $preferences lacks: ${missing:-the file}"
printf '\xEF\xBB\xBF[kavrel]\r\nSeparatorWidth = 60\r\nHighlightColour = $123456\r\n' >"$ini"
for _ in $(seq 50); do grep -q 'highlight colour: \$123456' "$status" && break; sleep 0.1; done
grep -q 'highlight colour: \$123456' "$status" && ok "a saved kavrel.ini reached the open source" ||
  fail "the changed colour did not arrive: $(tr -d '\r' <"$status")"

# Format a whole source on a shortcut: the command line and arguments of its table, on the IDE's
# temporary copy with its options block.
format_command="$(field "Format a whole source on a shortcut" "Command line")"
format_arguments="$(field "Format a whole source on a shortcut" "Arguments" | sed 's/ (.*//')"
temp="$(prompt 'echo %TEMP%')"
tempfile="$temp\\PB_EditorOutput.pb"
options=$'; IDE Options = PureBasic 6.04 LTS (Windows - x64)\r\n; CursorPosition = 1\r\n'
printf '%s' $'If a=1\r\nx = Foo ( a ,b )\r\nEndIf\r\n'"$options" >"$(unix_path "$tempfile")"
out="$(prompt "$format_command ${format_arguments//%TEMPFILE/$tempfile}")"
code=$?
if ((code == 0)) && [[ "$(od -An -tx1 <"$(unix_path "$tempfile")")" == \
    "$(printf '%s' $'If a=1\r\n  x = Foo(a, b)\r\nEndIf\r\n'"$options" | od -An -tx1)" ]]; then
  ok "the shortcut tool formats %TEMPFILE and keeps the options block"
else
  fail "the shortcut tool ($format_command $format_arguments, exit $code): $out"
fi

# In a command prompt: --help, then --stop.
out="$(prompt "cd /d $install && kavrel-tool --help")"
code=$?
((code == 0)) && grep -q -- "--stop PID" <<<"$out" && ok "kavrel-tool --help" ||
  fail "kavrel-tool --help (exit $code): $out"
out="$(prompt "cd /d $install && kavrel-format --help")"
code=$?
((code == 0)) && grep -q '\\' <<<"$out" && ! grep -q "cat " <<<"$out" &&
  ok "kavrel-format --help with Windows examples" || fail "kavrel-format --help (exit $code)"
out="$(prompt "cd /d $install && kavrel-tool --stop")"
code=$?
((code == 0)) && grep -q "stopped kavrel-tool" <<<"$out" && ok "kavrel-tool --stop" ||
  fail "kavrel-tool --stop (exit $code): $out"
touch "$quit"
wait "$ide_pid"
grep -q "tool running: no" "$status" && ok "the tool ended with --stop" ||
  fail "the tool still ran after --stop"

# Uninstall, as its steps say: the folder, then the files it names; then nothing of kavrel stays.
rm -rf "$install_unix"
for file in $(awk '/^Uninstall$/ { on = 1 } on && /Delete kavrel.ini/ { on = 2 }
                   on == 2 { print; if (/PureBasic\.$/) exit }' <<<"$text" |
              grep -o 'kavrel[-a-z.]*\.\(ini\|log\|old\)'); do
  rm -f "$preferences_unix/$file"
done
left="$(ls -A "$preferences_unix" 2>/dev/null | grep -i kavrel || true)"
[[ -d "$preferences_unix" && -z "$left" ]] && ok "uninstalled: nothing of kavrel left in $preferences" ||
  fail "after the uninstall steps $preferences still holds: $left"

rm -rf "$work"
exit "$failed"
