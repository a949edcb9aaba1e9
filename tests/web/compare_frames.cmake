# Runs one replay with --frame-hash in the wasm and the native zelvora-replay
# and compares the hashes of the last frame.
set(args --assets ${ASSETS} --replay ${REPLAY} --ticks ${TICKS} --frame-hash)
execute_process(COMMAND ${EMULATOR} ${WEB_RUNNER} ${args} OUTPUT_VARIABLE web
                RESULT_VARIABLE webStatus OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${NATIVE_RUNNER} ${args} OUTPUT_VARIABLE native
                RESULT_VARIABLE nativeStatus OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT webStatus EQUAL 0 OR NOT nativeStatus EQUAL 0)
  message(FATAL_ERROR "zelvora-replay failed: wasm ${webStatus}, native ${nativeStatus}")
endif()
if(NOT native MATCHES "^[0-9a-f]+$")
  message(FATAL_ERROR "the native frame hash is not 16 hex digits: '${native}'")
endif()
string(LENGTH "${native}" length)
if(NOT length EQUAL 16)
  message(FATAL_ERROR "the native frame hash is not 16 hex digits: '${native}'")
endif()
if(NOT web STREQUAL native)
  message(FATAL_ERROR "frame ${TICKS} of ${REPLAY} differs: wasm ${web}, native ${native}")
endif()
