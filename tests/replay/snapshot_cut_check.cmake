# Cuts a replay at tick CUT: the run up to CUT saves a snapshot (--save-state);
# the run from it (--state, the whole replay given) and the run of a record
# that names it ('# state:' line, only the keys from CUT on) must print the
# uncut run's trace lines from tick CUT on and end on its frame.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
function(run out)
  execute_process(COMMAND ${EMULATOR} ${RUNNER} ${ARGN} RESULT_VARIABLE status
                  OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "zelvora-replay ${ARGN} failed (${status}):\n${stderr}")
  endif()
  string(REPLACE "\r" "" stdout "${stdout}")
  set(${out} "${stdout}" PARENT_SCOPE)
endfunction()

run(uncut --replay ${REPLAY} --ticks ${TICKS} --trace --frame-hash)
run(ignored --replay ${REPLAY} --ticks ${CUT} --save-state ${WORK}/cut.state)
run(resumed --replay ${REPLAY} --state ${WORK}/cut.state --ticks ${TICKS} --trace --frame-hash)

# The uncut lines from tick CUT on (and the frame hash after them).
string(FIND "${uncut}" "tick=${CUT} " at)
if(at LESS 0)
  message(FATAL_ERROR "the uncut run has no line for tick ${CUT}")
endif()
string(SUBSTRING "${uncut}" ${at} -1 expected)
if(NOT resumed STREQUAL expected)
  string(SUBSTRING "${resumed}" 0 600 got)
  string(SUBSTRING "${expected}" 0 600 want)
  message(FATAL_ERROR "the run from the snapshot of tick ${CUT} differs\nexpected: ${want}\nactual:   ${got}")
endif()

# A record of the keys from CUT on, starting from the snapshot beside it.
file(STRINGS ${REPLAY} lines)
set(record "# a record from tick ${CUT}\n# state: cut.state\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^([0-9]+) " AND NOT CMAKE_MATCH_1 LESS CUT)
    string(APPEND record "${line}\n")
  endif()
endforeach()
file(WRITE ${WORK}/record.replay "${record}")
run(recorded --replay ${WORK}/record.replay --ticks ${TICKS} --trace --frame-hash)
if(NOT recorded STREQUAL expected)
  message(FATAL_ERROR "the record naming the snapshot of tick ${CUT} plays otherwise")
endif()
