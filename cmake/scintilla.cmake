# Scintilla 5.3, the host's editor control, from Debian's source package `scite`, which
# scripts/install-deps.sh unpacks into third_party/ once; never committed. Configuring changes
# nothing outside the build tree: the source is taken from there or from KAVREL_SCINTILLA_SOURCE.
# `scintilla_core` is the whole platform-neutral core (scintilla/src); the platform layer that
# completes it is chosen per platform below.
#
# Built with NDEBUG, as the control ships in a release DLL: the debug assertions abort on inputs
# that the release control handles.
set(KAVREL_SCINTILLA_SOURCE "" CACHE PATH
    "An unpacked scintilla/ folder to use instead of the one scripts/install-deps.sh unpacks")

set(scintilla_fetched "${PROJECT_SOURCE_DIR}/third_party")
if(KAVREL_SCINTILLA_SOURCE)
  set(scintilla_dir "${KAVREL_SCINTILLA_SOURCE}")
else()
  file(GLOB scintilla_candidates LIST_DIRECTORIES true "${scintilla_fetched}/scite-*/scintilla")
  set(scintilla_dir "")
  if(scintilla_candidates)
    list(SORT scintilla_candidates)
    list(GET scintilla_candidates -1 scintilla_dir)
  endif()
endif()
if(NOT scintilla_dir OR NOT EXISTS "${scintilla_dir}/src/Editor.cxx"
   OR NOT EXISTS "${scintilla_dir}/version.txt")
  message(FATAL_ERROR
    "No Scintilla source: none unpacked in ${scintilla_fetched}/scite-*/scintilla (run "
    "scripts/install-deps.sh, which unpacks Debian's scite source there) and "
    "KAVREL_SCINTILLA_SOURCE ('${KAVREL_SCINTILLA_SOURCE}') names no scintilla/ folder with "
    "src/Editor.cxx and version.txt.")
endif()
# The control's behaviour the library relies on was measured on 5.3.3 (tests/contract); another
# 5.3 release is accepted, and said aloud, since the contract cases then guard it alone.
file(READ "${scintilla_dir}/version.txt" scintilla_version)
string(STRIP "${scintilla_version}" scintilla_version)
if(NOT scintilla_version MATCHES "^53[0-9]$")
  message(FATAL_ERROR "Scintilla ${scintilla_version} in ${scintilla_dir}: kavrel is built on "
                      "Scintilla 5.3 (version.txt 53x) only")
endif()
if(NOT scintilla_version STREQUAL "533")
  message(WARNING "Scintilla ${scintilla_version} in ${scintilla_dir} is not 5.3.3, on which the "
                  "control's behaviour was measured: run kavrel-contract before trusting it")
endif()
message(STATUS "Scintilla ${scintilla_version} from ${scintilla_dir}")

file(GLOB scintilla_core_sources "${scintilla_dir}/src/*.cxx")
add_library(scintilla_core STATIC ${scintilla_core_sources})
set_target_properties(scintilla_core PROPERTIES CXX_STANDARD 17 CXX_EXTENSIONS OFF)
target_include_directories(scintilla_core SYSTEM PUBLIC "${scintilla_dir}/include"
                                                        "${scintilla_dir}/src")
target_compile_definitions(scintilla_core PRIVATE NDEBUG)
# Not our code: its warnings are not ours to fix.
target_compile_options(scintilla_core PRIVATE $<IF:$<CXX_COMPILER_ID:MSVC>,/w,-w>)
kavrel_fuzz_untraced(TARGET scintilla_core)
find_package(Threads REQUIRED)
target_link_libraries(scintilla_core PUBLIC Threads::Threads)

set(KAVREL_SCINTILLA_DIR "${scintilla_dir}")
if(WIN32)
  include("${CMAKE_CURRENT_LIST_DIR}/scintilla-win32.cmake")
  kavrel_scintilla_add_win32(scintilla_core "${scintilla_dir}")
else()
  # Linux: our own headless platform layer, in host/control/headless.
endif()
