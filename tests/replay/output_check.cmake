# What the runner writes is written, or the run fails saying so: output cut
# short on stdout (/dev/full) or on disk (a file size limit, as a full disk)
# exits non-zero with a message and leaves no partial picture; targets that
# cannot be written are refused before the run (nothing traced). Messages
# show every byte of a name outside printable ASCII escaped.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures "")

# run(NAME OUT_FILE ARGS...): runs the runner, keeping its stdout (or
# sending it to OUT_FILE when not "-") and stderr in NAME_out / NAME_err.
function(run name out_file)
  if(out_file STREQUAL "-")
    execute_process(COMMAND ${RUNNER} ${ARGN} RESULT_VARIABLE status
                    OUTPUT_VARIABLE out ERROR_VARIABLE err)
  else()
    execute_process(COMMAND ${RUNNER} ${ARGN} RESULT_VARIABLE status
                    OUTPUT_FILE ${out_file} ERROR_VARIABLE err)
    set(out "")
  endif()
  set(${name}_status "${status}" PARENT_SCOPE)
  set(${name}_out "${out}" PARENT_SCOPE)
  set(${name}_err "${err}" PARENT_SCOPE)
endfunction()

macro(fail name what)
  string(APPEND failures "\n${name}: ${what}\n  status ${${name}_status}\n"
         "  stdout: ${${name}_out}\n  stderr: ${${name}_err}")
endmacro()

# Output cut short on stdout.
foreach(case "trace;--ticks;3;--trace" "hash;--ticks;3;--frame-hash" "help;--help")
  list(POP_FRONT case name)
  run(full_${name} /dev/full ${case})
  if(full_${name}_status EQUAL 0 OR
     NOT full_${name}_err MATCHES "cannot write the standard output: No space left on device")
    fail(full_${name} "does not fail with a message")
  endif()
endforeach()

# Targets that cannot be written, refused before the run: nothing is traced.
file(WRITE ${WORK}/a-file "")
execute_process(COMMAND mkfifo ${WORK}/pipe)
foreach(case
    "frame_missing_folder;--frame;${WORK}/missing/f.png;missing/f.png: cannot write: No such file"
    "frame_read_only;--frame;/proc/zelvora-replay-frame.png;/proc/zelvora-replay-frame.png: cannot write"
    "frame_folder;--frame;${WORK};cannot write: it is a folder"
    "frames_under_file;--frames;${WORK}/a-file/frames;--every;1;a-file/frames: cannot make the folder"
    "state_missing_folder;--save-state;${WORK}/missing/s.state;missing/s.state: cannot write: No such file"
    "state_pipe;--save-state;${WORK}/pipe;pipe: cannot write: it is not a regular file")
  list(POP_FRONT case name)
  list(POP_BACK case message)
  run(${name} - --ticks 3 --trace ${case})
  if(NOT ${name}_status EQUAL 2 OR NOT ${name}_out STREQUAL "" OR
     NOT ${name}_err MATCHES "${message}")
    fail(${name} "not refused before the run with '${message}'")
  endif()
endforeach()
if(NOT EXISTS ${WORK}/pipe OR IS_DIRECTORY ${WORK}/pipe)
  string(APPEND failures "\nstate_pipe: the pipe is gone")
else()
  execute_process(COMMAND test -p ${WORK}/pipe RESULT_VARIABLE is_pipe)
  if(NOT is_pipe EQUAL 0)
    string(APPEND failures "\nstate_pipe: the pipe was replaced by a file")
  endif()
endif()

# A picture cut short by a file size limit: the run fails, the old picture
# stays as it was and nothing else is left in its folder.
file(MAKE_DIRECTORY ${WORK}/cut)
file(WRITE ${WORK}/cut/frame.png "old picture")
execute_process(COMMAND sh -c "trap '' XFSZ; ulimit -f 64; exec \"$0\" \"$@\"" ${RUNNER}
                        --ticks 1 --frame ${WORK}/cut/frame.png
                RESULT_VARIABLE cut_status OUTPUT_VARIABLE cut_out ERROR_VARIABLE cut_err)
file(GLOB left RELATIVE ${WORK}/cut ${WORK}/cut/*)
file(READ ${WORK}/cut/frame.png kept)
if(NOT cut_status EQUAL 1 OR NOT cut_err MATCHES "frame.png: cannot write: File too large" OR
   NOT left STREQUAL "frame.png" OR NOT kept STREQUAL "old picture")
  fail(cut "does not fail keeping the old picture alone (left: ${left}; kept: ${kept})")
endif()

# A snapshot name with terminal controls reaches stderr escaped.
run(controls - --replay ${FIXTURES}/controls_in_state_name.replay)
string(REGEX MATCH "[^\n -~]" raw "${controls_err}")
string(FIND "${controls_err}" [[\x9b31m\xc2\x9b2J\xe2\x80\xaeabsent.state: cannot open]] escaped)
if(NOT controls_status EQUAL 2 OR NOT raw STREQUAL "" OR escaped EQUAL -1)
  fail(controls "does not show the name escaped, with no raw byte outside printable ASCII")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
