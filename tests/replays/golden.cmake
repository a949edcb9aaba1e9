# Reads golden.list (the golden replays) into
#   zelvora_golden_names           every replay's name, in the list's order
#   zelvora_golden_<NAME>_ticks    how many ticks its trace covers
#   zelvora_golden_<NAME>_partway  the further ticks whose frames are compared
# A malformed line stops the configure with the file and line.
set(zelvora_golden_list ${CMAKE_CURRENT_LIST_DIR}/golden.list)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zelvora_golden_list})
file(STRINGS ${zelvora_golden_list} zelvora_golden_lines)
set(zelvora_golden_names)
set(zelvora_golden_line 0)
foreach(line IN LISTS zelvora_golden_lines)
  math(EXPR zelvora_golden_line "${zelvora_golden_line} + 1")
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^([a-z0-9_-]+)[ \t]+([0-9]+)(([ \t]+[0-9]+)*)$")
    message(FATAL_ERROR "${zelvora_golden_list}:${zelvora_golden_line}: not 'NAME TICKS [TICK...]': ${line}")
  endif()
  set(name ${CMAKE_MATCH_1})
  if(name IN_LIST zelvora_golden_names)
    message(FATAL_ERROR "${zelvora_golden_list}:${zelvora_golden_line}: ${name} is listed twice")
  endif()
  list(APPEND zelvora_golden_names ${name})
  set(zelvora_golden_${name}_ticks ${CMAKE_MATCH_2})
  string(STRIP "${CMAKE_MATCH_3}" partway)
  string(REGEX REPLACE "[ \t]+" ";" zelvora_golden_${name}_partway "${partway}")
endforeach()
