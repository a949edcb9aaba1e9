# The AppStream metainfo from its template, with or without web addresses.
#   zelvora_write_metainfo(TEMPLATE OUTPUT HOMEPAGE)
# With a home page (http:// or https://, no trailing slash needed) the
# template's @ZELVORA_HOMEPAGE@ become that address; with an empty one the
# lines between the "home page: begin" and "home page: end" comments are
# left out, so the metainfo names no address at all. A home page that is no
# plain web address stops the configure.
# Also a script: cmake -DTEMPLATE=... -DOUTPUT=... -DHOMEPAGE=... -P metainfo.cmake
function(zelvora_check_homepage homepage)
  # Characters that would change the XML, or where the file names appended
  # to it land (a query, a fragment), are refused.
  if(NOT homepage STREQUAL "" AND NOT homepage MATCHES "^https?://[A-Za-z0-9._~:/@!$()*+,;=%-]+$")
    message(FATAL_ERROR "ZELVORA_HOMEPAGE '${homepage}' is not an http:// or https:// address "
                        "(letters, digits and ._~:/@!$()*+,;=%- only), nor empty")
  endif()
endfunction()

function(zelvora_write_metainfo template output homepage)
  zelvora_check_homepage("${homepage}")
  string(REGEX REPLACE "/+$" "" ZELVORA_HOMEPAGE "${homepage}")
  file(READ ${template} text)
  set(begin "[ \t]*<!-- home page: begin -->\n")
  set(end "[ \t]*<!-- home page: end -->\n")
  if(ZELVORA_HOMEPAGE STREQUAL "")
    string(REGEX REPLACE "${begin}.*${end}" "" text "${text}")
  else()
    string(REGEX REPLACE "${begin}|${end}" "" text "${text}")
  endif()
  if(text MATCHES "home page: (begin|end)")
    message(FATAL_ERROR "${template}: the home page comments are not one begin and one end line")
  endif()
  file(CONFIGURE OUTPUT ${output} CONTENT "${text}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  zelvora_write_metainfo(${TEMPLATE} ${OUTPUT} "${HOMEPAGE}")
endif()
