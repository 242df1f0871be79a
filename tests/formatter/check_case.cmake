# One golden case: formats INPUT (with the options in OPTIONS_FILE, if there is one) and compares
# the bytes with EXPECTED; on a mismatch the actual output is left in ACTUAL for review. Then
# EXPECTED itself must come out unchanged.
set(options "")
if(EXISTS "${OPTIONS_FILE}")
  file(READ "${OPTIONS_FILE}" options)
  string(STRIP "${options}" options)
  separate_arguments(options UNIX_COMMAND "${options}")
endif()

get_filename_component(actual_dir "${ACTUAL}" DIRECTORY)
file(MAKE_DIRECTORY "${actual_dir}")
execute_process(COMMAND "${FORMATTER}" ${options} "${INPUT}"
  OUTPUT_FILE "${ACTUAL}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "kavrel-format ${INPUT} exited with ${result}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${ACTUAL}" "${EXPECTED}"
  RESULT_VARIABLE differs)
if(differs)
  execute_process(COMMAND diff -u "${EXPECTED}" "${ACTUAL}")
  message(FATAL_ERROR "${INPUT} does not format to ${EXPECTED}; the output is in ${ACTUAL}")
endif()
file(REMOVE "${ACTUAL}")

execute_process(COMMAND "${FORMATTER}" --check ${options} "${EXPECTED}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXPECTED} is not stable: formatting it again changes it (exit ${result})")
endif()
