# One golden case: formats INPUT (with the options in OPTIONS_FILE, if the case has one) and
# compares the bytes with EXPECTED; on a mismatch the actual output is left in ACTUAL for review.
# Then EXPECTED itself must come out unchanged. An input without CR is checked a second time with
# every LF turned into CR LF, against EXPECTED turned the same way: the line ends must not change
# what is formatted, and a missing final line end stays missing.
set(options "")
if(EXISTS "${OPTIONS_FILE}")
  file(READ "${OPTIONS_FILE}" options)
  string(STRIP "${options}" options)
  separate_arguments(options UNIX_COMMAND "${options}")
endif()

get_filename_component(actual_dir "${ACTUAL}" DIRECTORY)
file(MAKE_DIRECTORY "${actual_dir}")

function(check_golden input expected actual)
  execute_process(COMMAND "${FORMATTER}" ${options} "${input}"
    OUTPUT_FILE "${actual}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "kavrel-format ${input} exited with ${result}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${actual}" "${expected}"
    RESULT_VARIABLE differs)
  if(differs)
    execute_process(COMMAND diff -u "${expected}" "${actual}")
    message(FATAL_ERROR "${input} does not format to ${expected}; the output is in ${actual}")
  endif()
  file(REMOVE "${actual}")

  execute_process(COMMAND "${FORMATTER}" --check ${options} "${expected}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${expected} is not stable: formatting it again changes it (exit ${result})")
  endif()
endfunction()

check_golden("${INPUT}" "${EXPECTED}" "${ACTUAL}")

file(READ "${INPUT}" input_hex HEX)
if(NOT input_hex MATCHES "^(..)*0d")
  foreach(which INPUT EXPECTED)
    file(READ "${${which}}" text)
    string(REPLACE "\n" "\r\n" text "${text}")
    get_filename_component(name "${${which}}" NAME)
    set(crlf_${which} "${actual_dir}/crlf-${name}")
    file(WRITE "${crlf_${which}}" "${text}")
  endforeach()
  check_golden("${crlf_INPUT}" "${crlf_EXPECTED}" "${ACTUAL}.crlf")
  file(REMOVE "${crlf_INPUT}" "${crlf_EXPECTED}")
endif()
