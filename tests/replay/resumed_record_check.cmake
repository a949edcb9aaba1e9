# A record made by a resumed game names its snapshot in a '# state:' line:
# played by zelvora-replay it gives the game's own trace (TRACE, printed by the
# game, which shows no cues) line for line.
execute_process(COMMAND ${EMULATOR} ${RUNNER} --replay ${REPLAY} --ticks ${TICKS} --trace
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zelvora-replay --replay ${REPLAY} failed (${status}):\n${err}")
endif()
string(REPLACE "\r" "" out "${out}")
string(REGEX REPLACE " cues=[^ ]*" "" got "${out}")
file(READ ${TRACE} want)
string(REGEX REPLACE " cues=[^ ]*" "" want "${want}")
if(NOT got STREQUAL want)
  string(SUBSTRING "${got}" 0 400 head)
  message(FATAL_ERROR "the record's trace is not the resumed game's:\n${head}")
endif()
