# Runs kavrel-replay and checks its exit code and that its output matches every pattern given.
# -DREPLAY=... -DARGS="a;b" -DEXPECTED_EXIT=N -DPATTERNS="re1;re2"
execute_process(COMMAND "${REPLAY}" ${ARGS} RESULT_VARIABLE exit_code OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT exit_code EQUAL EXPECTED_EXIT)
  message(FATAL_ERROR "exit ${exit_code}, expected ${EXPECTED_EXIT}\n${out}${err}")
endif()
foreach(pattern IN LISTS PATTERNS)
  if(NOT "${out}${err}" MATCHES "${pattern}")
    message(FATAL_ERROR "no match for '${pattern}' in:\n${out}${err}")
  endif()
endforeach()
