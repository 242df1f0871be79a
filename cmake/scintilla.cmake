# Scintilla 5.3, the host's editor control, from Debian's source package `scite`: fetched once per
# build tree at configure time and never committed. `scintilla_core` is the whole platform-neutral
# core (scintilla/src); the platform layer that completes it is chosen per platform below.
#
# Built with NDEBUG, as the control ships in a release DLL: the debug assertions abort on inputs
# that the release control handles.
set(KAVREL_SCINTILLA_SOURCE "" CACHE PATH
    "An unpacked scintilla/ folder to use instead of fetching Debian's scite source")

if(KAVREL_SCINTILLA_SOURCE)
  set(scintilla_dir "${KAVREL_SCINTILLA_SOURCE}")
else()
  execute_process(
    COMMAND "${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source.sh" scite
            "${CMAKE_BINARY_DIR}/third_party"
    OUTPUT_VARIABLE scite_output
    RESULT_VARIABLE scite_result)
  if(NOT scite_result EQUAL 0)
    message(FATAL_ERROR "could not fetch Debian's scite source (see the message above)")
  endif()
  string(STRIP "${scite_output}" scite_output)
  string(REGEX REPLACE ".*\n" "" scite_dir "${scite_output}")
  set(scintilla_dir "${scite_dir}/scintilla")
endif()
if(NOT EXISTS "${scintilla_dir}/src/Editor.cxx")
  message(FATAL_ERROR "${scintilla_dir} holds no Scintilla source")
endif()
file(READ "${scintilla_dir}/version.txt" scintilla_version)
string(STRIP "${scintilla_version}" scintilla_version)
message(STATUS "Scintilla ${scintilla_version} from ${scintilla_dir}")

file(GLOB scintilla_core_sources "${scintilla_dir}/src/*.cxx")
add_library(scintilla_core STATIC ${scintilla_core_sources})
set_target_properties(scintilla_core PROPERTIES CXX_STANDARD 17 CXX_EXTENSIONS OFF)
target_include_directories(scintilla_core SYSTEM PUBLIC "${scintilla_dir}/include"
                                                        "${scintilla_dir}/src")
target_compile_definitions(scintilla_core PRIVATE NDEBUG)
# Not our code: its warnings are not ours to fix.
target_compile_options(scintilla_core PRIVATE $<IF:$<CXX_COMPILER_ID:MSVC>,/w,-w>)
find_package(Threads REQUIRED)
target_link_libraries(scintilla_core PUBLIC Threads::Threads)

set(KAVREL_SCINTILLA_DIR "${scintilla_dir}")
if(WIN32)
  include("${CMAKE_CURRENT_LIST_DIR}/scintilla-win32.cmake")
  kavrel_scintilla_add_win32(scintilla_core "${scintilla_dir}")
else()
  # Linux: our own headless platform layer, in host/control/headless.
endif()
