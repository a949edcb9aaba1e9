# Runs zelvora-replay with ARGS and checks its exit status, stderr and stdout;
# with SAME_AS, a second run with those arguments must print the same stdout.
separate_arguments(args NATIVE_COMMAND "${ARGS}")
execute_process(COMMAND ${EMULATOR} ${RUNNER} ${args} RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL ${STATUS})
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\nstdout: ${out}\nstderr: ${err}")
endif()
if(DEFINED STDERR AND NOT err MATCHES "${STDERR}")
  message(FATAL_ERROR "stderr does not match '${STDERR}':\n${err}")
endif()
if(DEFINED STDOUT AND NOT out MATCHES "${STDOUT}")
  message(FATAL_ERROR "stdout does not match '${STDOUT}':\n${out}")
endif()
if(DEFINED SAME_AS)
  separate_arguments(same_args NATIVE_COMMAND "${SAME_AS}")
  execute_process(COMMAND ${EMULATOR} ${RUNNER} ${same_args} RESULT_VARIABLE same_status
                  OUTPUT_VARIABLE same_out ERROR_VARIABLE same_err)
  if(NOT same_status EQUAL 0 OR NOT out STREQUAL same_out)
    message(FATAL_ERROR "stdout differs from the run with ${SAME_AS} (status ${same_status}):\n"
                        "${out}\n---\n${same_out}${same_err}")
  endif()
endif()
