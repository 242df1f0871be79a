# Cross-build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64).
# The posix thread model: Scintilla's core, linked into the test hosts, uses std::mutex and
# std::future, which the default win32 model lacks. Every target links statically, so nothing
# imports its winpthread DLL.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KAVREL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KAVREL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KAVREL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KAVREL_MINGW_PREFIX}-windres)

# Programs come from the build machine, packages only from the target's tree. Headers and
# libraries are looked up in the target's tree and also as given: the static PCRE lives in the
# build tree, outside any root, and the project searches for it by its full path only.
set(CMAKE_FIND_ROOT_PATH /usr/${KAVREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
