# What every shipped file carries: on Windows a version resource with one version, product name
# and copyright; with GNU ld a link map, which the notices check reads to see what was linked in.
set(KAVREL_COPYRIGHT "Copyright (c) 2026-2027 the kavrel authors")

# kavrel_version_resource(TARGET FILE_NAME DESCRIPTION VFT_APP|VFT_DLL)
function(kavrel_version_resource target file_name description file_type)
  if(NOT WIN32)
    return()
  endif()
  set(KAVREL_FILE_NAME "${file_name}")
  set(KAVREL_FILE_DESCRIPTION "${description}")
  set(KAVREL_FILE_TYPE "${file_type}")
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
  configure_file("${PROJECT_SOURCE_DIR}/windows/version.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
endfunction()

# kavrel_windows_program(TARGET): the C and C++ runtimes linked into TARGET, so that it imports
# system DLLs only and runs copied anywhere, in a bare Wine prefix too. Nothing elsewhere.
function(kavrel_windows_program target)
  if(NOT WIN32)
    return()
  endif()
  if(MSVC)
    set_target_properties(${target} PROPERTIES MSVC_RUNTIME_LIBRARY "MultiThreaded")
  else()
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
endfunction()

# kavrel_link_map(TARGET): TARGET's link map beside its build files, as TARGET.map.
function(kavrel_link_map target)
  if(MSVC)
    return()
  endif()
  target_link_options(${target} PRIVATE "LINKER:-Map=${CMAKE_CURRENT_BINARY_DIR}/${target}.map")
  set_property(TARGET ${target} PROPERTY KAVREL_LINK_MAP "${CMAKE_CURRENT_BINARY_DIR}/${target}.map")
endfunction()
