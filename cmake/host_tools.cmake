# The build-time tools of a cross build that must run on the build machine
# (make_glyph_table needs FreeType, which the browser build has not), and the
# native programs its tests compare with: the project configured again for
# the host in <build>/host, building only them.
include(ExternalProject)
set(ZELVORA_HOST_DIR ${CMAKE_BINARY_DIR}/host CACHE INTERNAL "")
set(ZELVORA_HOST_GLYPH_TOOL ${ZELVORA_HOST_DIR}/tools/glyph_table/make_glyph_table CACHE INTERNAL "")
set(ZELVORA_HOST_ASSET_TOOL ${ZELVORA_HOST_DIR}/tools/make_assets/make_assets CACHE INTERNAL "")
set(ZELVORA_HOST_REPLAY ${ZELVORA_HOST_DIR}/replay/zelvora-replay CACHE INTERNAL "")
if(NOT TARGET zelvora_host_tools)
  ExternalProject_Add(zelvora_host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${ZELVORA_HOST_DIR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DZELVORA_TESTS=OFF -DZELVORA_BENCH=OFF
               -DZELVORA_WERROR=${ZELVORA_WERROR}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target make_glyph_table make_assets
                  zelvora-replay
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${ZELVORA_HOST_GLYPH_TOOL} ${ZELVORA_HOST_ASSET_TOOL} ${ZELVORA_HOST_REPLAY})
endif()
