# Run by CPack on the staged tree, after the install and before packing: lays
# it out as a Debian package wants it. The game and its runner go to
# /usr/games (a games package holds its programs there; they find the assets
# as ../share/zelvora all the same), the manual page is compressed, and the
# copyright and changelog go to /usr/share/doc/zelvora.
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr)
foreach(file bin/zelvora bin/zelvora-replay share/man/man6/zelvora.6)
  if(NOT EXISTS ${usr}/${file})
    message(FATAL_ERROR "${usr}: the staged tree has no ${file}")
  endif()
endforeach()
file(MAKE_DIRECTORY ${usr}/games)
file(RENAME ${usr}/bin/zelvora ${usr}/games/zelvora)
file(RENAME ${usr}/bin/zelvora-replay ${usr}/games/zelvora-replay)
file(GLOB left ${usr}/bin/*)
if(NOT left)
  file(REMOVE_RECURSE ${usr}/bin)
endif()

function(gzip_into from to)
  execute_process(COMMAND gzip -9 -n -c ${from} OUTPUT_FILE ${to} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${from}: status ${status}")
  endif()
endfunction()
gzip_into(${usr}/share/man/man6/zelvora.6 ${usr}/share/man/man6/zelvora.6.gz)
file(REMOVE ${usr}/share/man/man6/zelvora.6)

set(doc ${usr}/share/doc/zelvora)
file(MAKE_DIRECTORY ${doc})
file(COPY ${CPACK_ZELVORA_DEBIAN_DIR}/copyright DESTINATION ${doc})
gzip_into(${CPACK_ZELVORA_CHANGELOG} ${doc}/changelog.gz)
