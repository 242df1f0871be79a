# Sourced by fuzz.sh and fuzz-soak.sh: the fuzz targets, how they are built, and the options each
# runs with.
fuzz_targets=(conversion_fuzz primitives_fuzz editing_session_fuzz formatter_fuzz tool_files_fuzz
  command_line_fuzz line_shortcuts_fuzz)

build_fuzz_targets() {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVREL_FUZZ=ON \
    -DKAVREL_TESTS=OFF -DKAVREL_BENCHMARKS=OFF >/dev/null
  cmake --build build-fuzz -j"${FUZZ_BUILD_JOBS:-$(nproc)}" --target "${fuzz_targets[@]}"
}

# The targets that read documents get the PureBasic dictionary and may grow long inputs at once:
# what they are for is found in long lines and long runs, not in the first 4 KB libFuzzer tries.
# Slowness is each target's own check (processor time per byte); the timeout only catches a hang.
fuzz_options() {
  local options="-timeout=300 -rss_limit_mb=4096"
  case "$1" in
    editing_session_fuzz | formatter_fuzz | command_line_fuzz)
      options+=" -dict=fuzz/purebasic.dict -max_len=65536 -len_control=20" ;;
    # Its documents and actions are built from a bounded number of pieces: longer inputs add
    # nothing. Its one editor lives across executions, so the counts of allocations and frees
    # of an execution rarely match, and the leak check would run again nearly every new input
    # (a third of the time): editing_session_fuzz checks the same code for leaks.
    line_shortcuts_fuzz) options+=" -dict=fuzz/purebasic.dict -max_len=1024 -detect_leaks=0" ;;
  esac
  echo "$options"
}
