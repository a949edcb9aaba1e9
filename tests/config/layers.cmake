# The layers, read from the #include lines: a folder includes only the folders
# below it (and itself). Fails, naming each include that goes up or sideways;
# with the table a strict order, no two folders can include each other.
#   cmake -DSOURCE=<source dir> -P layers.cmake
#
# Each row: a folder, then the folders it may include. machine/ and prizes/
# are siblings that meet in MachineState: prizes/ reads machine/, never the
# other way. cabinet/ keeps its machine in replay/'s snapshots, so it sits
# above replay/'s libraries, and the runner replay/zelvora_replay.cpp, which
# plays cabinet records, is a row of its own above cabinet/ (a row may name
# one file; the longest row that matches a path owns it). The simulation
# (machine/, prizes/, game/) fills the tick's output and includes no drawing
# or sound code.
# server/ (the cabinet server and its bot) stands on cabinet/ and store/; its
# protocol, server/protocol, on cabinet/ alone, for every client to use (the
# page and the Linux program join a cabinet through it).
# store/ (the cabinet server's medal store) stands beside graphics/ and sound/
# and reaches none of the game.
set(rows
    "catalog:"
    "files:"
    "output:catalog"
    "graphics:catalog files output"
    "sound:catalog files output"
    "store:catalog files output"
    "machine:catalog output"
    "prizes:catalog output machine"
    "game:catalog output machine prizes"
    "replay:catalog files output machine prizes game graphics sound"
    "cabinet:catalog files output machine prizes game replay"
    "server/protocol:catalog files output machine prizes game replay cabinet"
    "server:catalog files output machine prizes game replay cabinet store server/protocol"
    "replay/zelvora_replay.cpp:catalog files output machine prizes game graphics sound replay cabinet"
    "shell/common:catalog files output machine prizes game graphics sound replay"
    "shell/sdl:catalog files output machine prizes game graphics sound replay cabinet server/protocol shell/common"
    "shell/web:catalog files output machine prizes game graphics sound replay shell/common cabinet server/protocol"
    "shell/win32:catalog files output machine prizes game graphics sound replay"
    "tools:catalog files output graphics sound")
set(folders)
foreach(row IN LISTS rows)
  string(REGEX MATCH "^[^:]+" folder "${row}")
  list(APPEND folders ${folder})
endforeach()

# The folder a path (from the source dir) belongs to: the longest row name
# that holds it (server/protocol/x.h is server/protocol's, not server's), or "".
function(folder_of path out)
  set(found "")
  set(longest 0)
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}/" length)
    string(SUBSTRING "${path}" 0 ${length} start)
    if((start STREQUAL "${folder}/" OR path STREQUAL folder) AND length GREATER longest)
      set(found ${folder})
      set(longest ${length})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(problems)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^([^:]+):(.*)$" "\\1" folder "${row}")
  string(REGEX REPLACE "^([^:]+):(.*)$" "\\2" below "${row}")
  separate_arguments(below)
  file(GLOB_RECURSE sources RELATIVE ${SOURCE} ${SOURCE}/${folder}/*.cpp ${SOURCE}/${folder}/*.h)
  if(NOT IS_DIRECTORY ${SOURCE}/${folder})
    set(sources ${folder})
  endif()
  foreach(source IN LISTS sources)
    folder_of("${source}" owner)
    if(NOT owner STREQUAL folder)
      continue()  # a later row owns this file
    endif()
    file(STRINGS ${SOURCE}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      folder_of("${header}" target)
      if(target STREQUAL "" OR target STREQUAL folder)
        continue()
      endif()
      list(FIND below ${target} at)
      if(at LESS 0)
        list(APPEND problems "${source}: #include \"${header}\" (${folder}/ may not include ${target}/)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "includes across the layers:\n  ${text}")
endif()
message(STATUS "every include stays within its folder or goes to a folder below it")
