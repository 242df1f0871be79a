# shellcheck shell=bash
# Sourced by the Windows test scripts: a fresh, headless Wine prefix for one run, and a way to run
# a program in it. Runs share nothing: each has its own prefix, so kernel object names such as the
# configuration mapping cannot meet another run's.

# wine64 puts its programs outside PATH.
kavrel_find_wine() {
  WINE64="$(command -v wine64 || true)"
  [[ -n "$WINE64" ]] || WINE64=/usr/lib/wine/wine64
  WINESERVER="$(command -v wineserver || true)"
  [[ -n "$WINESERVER" ]] || WINESERVER=/usr/lib/wine/wineserver
  [[ -x "$WINE64" && -x "$WINESERVER" ]] || {
    echo "wine64 not found (install it with scripts/install-deps.sh --windows)" >&2
    return 1
  }
}

# kavrel_wine_prefix DIR: makes DIR a new prefix with the null graphics driver (no display needed),
# no crash debugger (a crash ends the program at once instead of hanging) and no Mono or Gecko
# installers. Stops the prefix's server when the calling shell exits.
kavrel_wine_prefix() {
  kavrel_find_wine || return 1
  # A run that was killed may have left its read-only test folder immutable.
  chattr -i "$1/drive_c/read-only prefs/PureBasic" 2>/dev/null || true
  rm -rf "$1"
  mkdir -p "$1"
  WINEPREFIX="$(cd "$1" && pwd)"
  export WINEPREFIX
  export WINEARCH=win64
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  trap '"$WINESERVER" -k >/dev/null 2>&1 || true' EXIT
  "$WINE64" wineboot --init >"$WINEPREFIX/.create.log" 2>&1 || {
    cat "$WINEPREFIX/.create.log" >&2
    return 1
  }
  "$WINE64" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >>"$WINEPREFIX/.create.log" 2>&1
  "$WINESERVER" -w
}

# kavrel_wine_run EXE ARGS...: runs a program in the prefix and returns its exit code.
kavrel_wine_run() {
  "$WINE64" "$@"
}
