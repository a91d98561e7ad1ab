# Runs PROGRAM with ARGS (a ;-list) and checks its exit status against STATUS, its standard output
# byte for byte against the file EXPECTED_OUT (when given) and its standard error against the
# regular expression STDERR_REGEX (when given).
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(EXPECTED_OUT)
  file(READ ${EXPECTED_OUT} expected)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "standard output differs from ${EXPECTED_OUT}:\n${out}")
  endif()
endif()
if(STDERR_REGEX AND NOT err MATCHES "${STDERR_REGEX}")
  message(FATAL_ERROR "standard error does not match \"${STDERR_REGEX}\":\n${err}")
endif()
