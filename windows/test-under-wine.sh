#!/usr/bin/env bash
# The Windows half of the test run: cross-builds kavrel.dll, the scenario runner and the Windows
# test programs (the hosts on the real Scintilla control), checks the DLL's export and import
# tables, makes the package (kept at BUILD_DIR/kavrel-VERSION-win64.zip), then runs under Wine,
# headless, in a prefix made for this run: the Windows test programs (among them the companion
# tool's, across processes), every scenario file with the real DLL in both notification layouts
# and once by messages alone, the reference case table on the control, the behaviour scenarios
# with an inert DLL of the same name, which must fail them, and kavrel-format.exe against the
# Linux build and the formatter's cases. Any failure makes the run end with a non-zero exit.
# Usage: windows/test-under-wine.sh [BUILD_DIR]   (default: build-windows in the repository)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$repo/build-windows}"
cd "$repo"
source scripts/test-report.sh

scripts/install-deps.sh --windows
bin="$(windows/build.sh "$build_dir" | tail -n1)"
windows/check-exports.sh "$bin/kavrel.dll"
windows/check-exports.sh --program --gui "$bin/kavrel-tool.exe"
windows/check-exports.sh --program "$bin/kavrel-tool.com"
package="$(windows/package.sh "$build_dir" | tail -n1)"
echo "ok package $(basename "$package"): $(unzip -Z1 "$package" | tr '\n' ' ')"
# Everything the shipped files link has its notice, read from their link maps; and the check
# fails on a notices file that lacks one.
maps=("$build_dir"/tree/src/kavrel.map "$build_dir"/tree/tool/kavrel-tool.map
      "$build_dir"/tree/tool/kavrel-tool-console.map "$build_dir"/tree/host/formatter/kavrel-format.map)
scripts/check-notices.sh THIRD-PARTY-NOTICES.txt "${maps[@]}"
grep -vx winpthreads THIRD-PARTY-NOTICES.txt >"$build_dir/notices-without-winpthreads.txt"
if scripts/check-notices.sh "$build_dir/notices-without-winpthreads.txt" "${maps[@]}" 2>/dev/null; then
  echo "FAIL check-notices accepts notices without winpthreads" >&2
  exit 1
fi
# The check itself must be able to fail.
if windows/check-exports.sh "$bin/inert/leaky-exports.dll" 2>/dev/null; then
  echo "FAIL check-exports accepts a DLL with two exports and runtime DLLs among its imports" >&2
  exit 1
fi

source windows/wine-env.sh
kavrel_wine_prefix "$build_dir/wine-prefix"
echo "wine prefix ready"

# A preferences folder nobody may write to, where the file system can make one even for root
# (an immutable folder); the tool tests fall back to a path under a file without it.
readonly_folder="$WINEPREFIX/drive_c/read-only prefs/PureBasic"
mkdir -p "$readonly_folder"
trap 'chattr -i "$readonly_folder" 2>/dev/null; "$WINESERVER" -k >/dev/null 2>&1 || true' EXIT
if chattr +i "$readonly_folder" 2>/dev/null && ! touch "$readonly_folder/probe" 2>/dev/null; then
  export KAVREL_TEST_READONLY_FOLDER='C:\read-only prefs\PureBasic'
else
  rm -f "$readonly_folder/probe"
fi

failed=0

# Windows-only test programs: each prints its cases and exits non-zero on a failure.
shopt -s nullglob
programs=("$bin"/kavrel-windows-*-tests.exe)
((${#programs[@]} > 0)) || fail "no Windows test programs in $bin"
for program in "${programs[@]}"; do
  run_program kavrel_wine_run "$program"
done
chattr -i "$readonly_folder" 2>/dev/null || true
unset KAVREL_TEST_READONLY_FOLDER

# The package's README-windows.txt, followed step by step as a new user would.
if windows/follow-readme.sh "$package" "$bin"; then
  echo "ok the package's README-windows.txt, followed literally"
else
  fail "the package's README-windows.txt, followed literally"
fi

# run_scenarios RUNNER LOG FILE...: the runner's exit code (0 all passed, 1 some failed, 2 a file
# is malformed, anything else a crash). Its whole output goes to LOG.
run_scenarios() {
  local runner="$1" log="$2"
  shift 2
  local rc=0
  kavrel_wine_run "$runner" "$@" >"$log" 2>&1 || rc=$?
  return "$rc"
}

# Every scenario file in the real Scintilla control, once with the records the control sends
# itself (pointer-sized positions, the current IDE), once rewritten by the IDE stand-in into the
# Scintilla 3.x layout, as an older IDE sends them (a file's own setting wins over either), and
# once in the IDE with its default preferences (Sensitive indentation, case correction, its own
# highlight), where a file written for other preferences without checks for them is skipped.
# A fourth run has the control give no direct function, so the library sends messages instead of
# calling it, and must come to the same.
scenario_root=tests/scenarios
mapfile -t scenarios < <(find "$scenario_root" -name '*.scn' | sort)
if ((${#scenarios[@]} == 0)); then
  fail "no scenario files under $scenario_root"
else
  for play in 64 32 ide messages; do
    rc=0
    log="$build_dir/scenarios-real-$play.log"
    if [[ $play == ide ]]; then
      what="the IDE's default preferences"
      run_scenarios "$bin/kavrel-replay.exe" "$log" --ide-defaults "${scenarios[@]}" || rc=$?
    elif [[ $play == messages ]]; then
      what="messages only, no direct calls"
      run_scenarios "$bin/kavrel-replay.exe" "$log" --messages-only "${scenarios[@]}" || rc=$?
    else
      what="$play-bit notification records"
      run_scenarios "$bin/kavrel-replay.exe" "$log" --notifications "$play" "${scenarios[@]}" ||
        rc=$?
    fi
    if ((rc == 0)); then
      echo "ok scenarios with kavrel.dll, $what: $(tail -n1 "$log")"
    else
      grep -v -e '^ok ' -e '^skip ' "$log" >&2 || true
      fail "scenarios with kavrel.dll, $what (exit $rc)"
    fi
  done
fi

# The reference table was measured on this control under Wine; our build of it must agree.
contract_log="$build_dir/contract.log"
if kavrel_wine_run "$bin/kavrel-contract.exe" tests/contract/scintilla-cases.tsv >"$contract_log" 2>&1; then
  echo "ok kavrel-contract.exe on the Windows control: $(tail -n1 "$contract_log")"
else
  grep -v '^ok ' "$contract_log" >&2 || true
  fail "kavrel-contract.exe on the Windows control"
fi

# The inert DLL passes every message on and does nothing else. The runner loads kavrel.dll from
# its own folder, so a copy of it beside the inert DLL runs the same files without the library.
inert_dir="$bin/inert"
cp "$bin/kavrel-replay.exe" "$inert_dir/"
proven=0
for folder in format indent continuation comment-box highlight ide regions; do
  mapfile -t files < <(find "$scenario_root/$folder" -name '*.scn' 2>/dev/null | sort)
  if ((${#files[@]} == 0)); then
    echo "skip $folder: no scenario files yet"
    continue
  fi
  rc=0
  log="$build_dir/scenarios-inert-$folder.log"
  run_scenarios "$inert_dir/kavrel-replay.exe" "$log" "${files[@]}" || rc=$?
  case $rc in
    1)
      echo "ok inert DLL fails $folder: $(tail -n1 "$log")"
      proven=$((proven + 1))
      ;;
    0) fail "the inert DLL passes every scenario in $folder: they do not show the library at work" ;;
    *)
      tail -n 20 "$log" >&2
      fail "the runner with the inert DLL ended with exit $rc on $folder"
      ;;
  esac
done
((proven > 0)) || fail "no behaviour scenario showed that the inert DLL fails"

# The batch formatter on the real DLL must write what the Linux build writes, byte for byte.
linux_format="$repo/build/host/formatter/kavrel-format"
if [[ -x "$linux_format" ]]; then
  for example in examples/*.pb examples/*.pbi examples/*.pbf; do
    expected="$("$linux_format" <"$example" | od -An -tx1)"
    actual="$(kavrel_wine_run "$bin/kavrel-format.exe" <"$example" | od -An -tx1)" || true
    if [[ "$expected" == "$actual" ]]; then
      echo "ok kavrel-format.exe agrees on $example"
    else
      fail "kavrel-format.exe differs from the Linux build on $example"
    fi
  done
else
  echo "skip kavrel-format.exe agreement: no Linux build at $linux_format"
fi

# The formatter's own cases (byte-order marks, CRLF, legacy bytes, no final break): each input
# rewritten in place by kavrel-format.exe, one run per set of options, must become its .out.pb.
cases_dir="$build_dir/format-cases"
rm -rf "$cases_dir"
declare -A case_groups=()
for input in tests/formatter/cases/*.in.pb; do
  name="$(basename "$input" .in.pb)"
  options=""
  options_file="tests/formatter/cases/$name.options"
  [[ -f "$options_file" ]] && options="$(tr -s ' \n' ' ' <"$options_file" | sed 's/ *$//')"
  group="$cases_dir/options_$(printf '%s' "$options" | tr -c 'a-z0-9' '_')"
  mkdir -p "$group"
  cp "tests/formatter/cases/$name.in.pb" "$group/$name.pb"
  case_groups["$group"]="$options"
done
for group in "${!case_groups[@]}"; do
  options=()
  read -ra options <<<"${case_groups[$group]}" || true
  # Names without a folder: the Windows build takes an argument that starts with / as an option.
  (cd "$group" && kavrel_wine_run "$bin/kavrel-format.exe" -i "${options[@]}" ./*.pb) || true
  for formatted in "$group"/*.pb; do
    name="$(basename "$formatted" .pb)"
    if cmp -s "$formatted" "tests/formatter/cases/$name.out.pb"; then
      echo "ok kavrel-format.exe formats the case $name"
    else
      fail "kavrel-format.exe on the case $name differs from $name.out.pb"
    fi
  done
done

# kavrel-format.exe as an IDE tool (-i "%TEMPFILE"): the temporary file as the IDE writes it,
# CRLF and its compiler options appended, in a folder with a space in its name. The options stay
# as they were, even after an unclosed block.
tool_dir="$build_dir/ide tool"
rm -rf "$tool_dir"
mkdir -p "$tool_dir"
ide_options=$'; IDE Options = PureBasic 6.04 LTS (Windows - x64)\r\n; CursorPosition = 4\r\n; EnableXP\r\n'
printf '%s' $'Procedure Foo ( a ,b )\r\nIf a\r\n'"$ide_options" >"$tool_dir/PB_EditorOutput.pb"
tool_file="Z:${tool_dir//\//\\}\\PB_EditorOutput.pb"
if kavrel_wine_run "$bin/kavrel-format.exe" -i "$tool_file" &&
    [[ "$(od -An -tx1 <"$tool_dir/PB_EditorOutput.pb")" == \
       "$(printf '%s' $'Procedure Foo(a, b)\r\n  If a\r\n'"$ide_options" | od -An -tx1)" ]]; then
  echo "ok kavrel-format.exe -i on the IDE's temporary file"
else
  fail "kavrel-format.exe -i on the IDE's temporary file"
fi
if kavrel_wine_run "$bin/kavrel-format.exe" --help | grep -q 'no .editorconfig support'; then
  echo "ok kavrel-format.exe --help says it reads no .editorconfig"
else
  fail "kavrel-format.exe --help does not say that it reads no .editorconfig"
fi
# A folder walk inside a git work tree asks git.exe what .gitignore leaves out; the prefix has no
# git, so the folder is refused with a message naming --no-ignore, which walks it without git.
git_dir="$build_dir/git work tree"
rm -rf "$git_dir"
mkdir -p "$git_dir/.git" "$git_dir/src"
printf 'x ,y\n' >"$git_dir/src/a.pb"
git_rc=0
git_said="$(cd "$git_dir" && kavrel_wine_run "$bin/kavrel-format.exe" --check src 2>&1)" || git_rc=$?
plain_rc=0
(cd "$git_dir" && kavrel_wine_run "$bin/kavrel-format.exe" --check --no-ignore src >/dev/null 2>&1) ||
  plain_rc=$?
if ((git_rc == 2 && plain_rc == 1)) && grep -q 'git is not on the PATH' <<<"$git_said" &&
    grep -q -- '--no-ignore' <<<"$git_said"; then
  echo "ok kavrel-format.exe says git is missing for a walk in a work tree"
else
  fail "kavrel-format.exe in a work tree without git (exit $git_rc, --no-ignore $plain_rc): $git_said"
fi
# /? is help too, as every Windows program takes it, with Windows examples.
for program in kavrel-format.exe kavrel-tool.com; do
  help_rc=0
  help_text="$(kavrel_wine_run "$bin/$program" '/?' 2>&1)" || help_rc=$?
  if ((help_rc == 0)) && grep -q 'kavrel' <<<"$help_text" && ! grep -q 'cat ' <<<"$help_text"; then
    echo "ok $program /? prints the help"
  else
    fail "$program /? (exit $help_rc): $help_text"
  fi
done

"$WINESERVER" -w
if ((failed)); then
  echo "Windows tests FAILED" >&2
  exit 1
fi
echo "Windows tests passed"
