# zelvora-replay away from the build tree finds its pictures where the game
# does: <prefix>/share/zelvora beside <prefix>/bin. Without them it says once
# where it looked and still writes a frame, one without pictures.
#   RUNNER  the built zelvora-replay     ASSETS  the build's asset directory
#   WORK    a fresh directory for this check
#   LAYOUT  bare        a copy in WORK/p/bin, no share/zelvora
#           share       a copy in WORK/p/bin, the assets copied to share/zelvora
#           installed   `cmake --install BUILD --prefix WORK/p`
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/p/bin ${WORK}/elsewhere)
set(frame_args --ticks 3 --frame)

# The frame with pictures, and the frame without any (an empty asset directory).
execute_process(COMMAND ${RUNNER} --assets ${ASSETS} ${frame_args} ${WORK}/with.png
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "reference frame: exit status ${status}\n${err}")
endif()
execute_process(COMMAND ${RUNNER} --assets ${WORK}/elsewhere ${frame_args} ${WORK}/without.png
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "frame without pictures: exit status ${status}\n${err}")
endif()

if(LAYOUT STREQUAL "installed")
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/p
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install: exit status ${status}\n${out}${err}")
  endif()
else()
  file(COPY ${RUNNER} DESTINATION ${WORK}/p/bin)
  if(LAYOUT STREQUAL "share")
    file(COPY ${ASSETS}/ DESTINATION ${WORK}/p/share/zelvora)
  endif()
endif()

# Run from a directory without pictures, so only the search can find them.
get_filename_component(name ${RUNNER} NAME)
execute_process(COMMAND ${WORK}/p/bin/${name} ${frame_args} ${WORK}/found.png
                WORKING_DIRECTORY ${WORK}/elsewhere RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${LAYOUT}: exit status ${status}\n${err}")
endif()
if(NOT EXISTS ${WORK}/found.png)
  message(FATAL_ERROR "${LAYOUT}: no frame written\n${err}")
endif()
string(REGEX MATCHALL "no asset directory" notices "${err}")
list(LENGTH notices notice_count)
if(LAYOUT STREQUAL "bare")
  if(NOT notice_count EQUAL 1 OR NOT err MATCHES "Looked in:.*${WORK}/p/share/zelvora")
    message(FATAL_ERROR "bare: expected one notice naming ${WORK}/p/share/zelvora:\n${err}")
  endif()
  set(expected ${WORK}/without.png)
else()
  if(NOT notice_count EQUAL 0)
    message(FATAL_ERROR "${LAYOUT}: the assets were not found:\n${err}")
  endif()
  set(expected ${WORK}/with.png)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${expected} ${WORK}/found.png
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${LAYOUT}: the frame is not the one of ${expected}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/with.png ${WORK}/without.png
                RESULT_VARIABLE differs)
if(NOT differs)
  message(FATAL_ERROR "the frames with and without pictures are the same: nothing was checked")
endif()
file(REMOVE_RECURSE ${WORK})
