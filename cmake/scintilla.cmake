# Scintilla 5.3 from Debian's source package scite, fetched at configure time into the build tree
# (never committed): scintilla_core, the whole of scintilla/src, with the platform layer of the
# system it runs on. Built with NDEBUG, as a release control is.
set(KAVREL_SCINTILLA_CACHE "${CMAKE_BINARY_DIR}/third_party" CACHE PATH
    "Where the Scintilla source is unpacked")
execute_process(
  COMMAND "${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source.sh" scite "${KAVREL_SCINTILLA_CACHE}"
  OUTPUT_VARIABLE scite_output RESULT_VARIABLE scite_result)
if(NOT scite_result EQUAL 0)
  message(FATAL_ERROR "could not fetch the scite source package")
endif()
string(STRIP "${scite_output}" scite_output)
string(REGEX REPLACE ".*\n" "" scite_dir "${scite_output}")
set(KAVREL_SCINTILLA_DIR "${scite_dir}/scintilla")

file(GLOB scintilla_core_sources "${KAVREL_SCINTILLA_DIR}/src/*.cxx")
add_library(scintilla_core STATIC ${scintilla_core_sources})
target_include_directories(scintilla_core SYSTEM PUBLIC "${KAVREL_SCINTILLA_DIR}/include"
                                                        "${KAVREL_SCINTILLA_DIR}/src")
target_compile_definitions(scintilla_core PRIVATE NDEBUG)
# Not our code: its warnings are not ours to fix.
target_compile_options(scintilla_core PRIVATE -w)
set_target_properties(scintilla_core PROPERTIES CXX_STANDARD 17)

if(WIN32)
  include("${CMAKE_CURRENT_LIST_DIR}/scintilla-win32.cmake")
  kavrel_scintilla_add_win32(scintilla_core "${KAVREL_SCINTILLA_DIR}")
endif()
