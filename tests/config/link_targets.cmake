# Every build configuration links only what it defines: configures the source
# tree with each combination of ZELVORA_TESTS and ZELVORA_BENCH into WORK and
# fails when a target links one of the project's libraries (zelvora_*, or a
# NAME::NAME target) that the configuration does not make: the link line
# would ask for -lNAME, which no one builds.
#   cmake -DSOURCE=<source dir> -DWORK=<scratch dir> -P link_targets.cmake
set(problems)
foreach(tests IN ITEMS OFF ON)
  foreach(bench IN ITEMS OFF ON)
    set(dir ${WORK}/tests-${tests}-bench-${bench})
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir})
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${dir} -DCMAKE_BUILD_TYPE=Release
                            -DZELVORA_TESTS=${tests} -DZELVORA_BENCH=${bench}
                            --graphviz=${dir}/targets.dot
                    OUTPUT_FILE ${dir}.log ERROR_FILE ${dir}.log RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      list(APPEND problems "ZELVORA_TESTS=${tests} ZELVORA_BENCH=${bench}: the configure fails (${dir}.log)")
      continue()
    endif()
    # Graphviz draws a link item that is no target as an "Unknown Library".
    file(STRINGS ${dir}/targets.dot unknown REGEX "label = \"[^\"]*\", shape = septagon")
    foreach(line IN LISTS unknown)
      string(REGEX REPLACE ".*label = \"([^\"]*)\".*" "\\1" item "${line}")
      if(item MATCHES "^zelvora" OR item MATCHES "::")
        list(APPEND problems "ZELVORA_TESTS=${tests} ZELVORA_BENCH=${bench}: links ${item}, which it does not build")
      endif()
    endforeach()
  endforeach()
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "\n  ${text}")
endif()
