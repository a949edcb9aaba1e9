# The system is spoken to only from the platform folders: the shells, files/
# (the one reader of outside files, file stamps, the file watch), the
# platform backends of sound/ and graphics/, and the store's one source of
# random bytes. Fails, naming each line, when a source file anywhere else
# includes a platform header.
#   cmake -DSOURCE=<source dir> -P platform_headers.cmake
set(layers catalog files game graphics machine prizes replay shell sound tools cabinet server store)
# Paths (from the source dir) that may include platform headers.
set(platform_paths
    "^shell/(win32|sdl|web)/"
    "^files/"
    "^store/os_random\\.cpp$"
    "^sound/cue_(sdl|winmm|webaudio)\\.(cpp|h)$"
    "^graphics/(text_gdi|text_freetype|gdi_dib)\\.(cpp|h)$")
# Headers of a system or a platform library, not of the C or C++ library.
set(platform_header
    "^(unistd|io|fcntl|windows|winsock2|ws2tcpip|process|direct|mmsystem|dirent|poll|termios|pthread|dlfcn)\\.h$|^(sys|arpa|netinet)/|^emscripten|^SDL")

set(problems)
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources RELATIVE ${SOURCE} ${SOURCE}/${layer}/*.cpp ${SOURCE}/${layer}/*.h)
  foreach(source IN LISTS sources)
    set(allowed FALSE)
    foreach(pattern IN LISTS platform_paths)
      if(source MATCHES "${pattern}")
        set(allowed TRUE)
      endif()
    endforeach()
    if(allowed)
      continue()
    endif()
    file(STRINGS ${SOURCE}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" header "${line}")
      if(header MATCHES "${platform_header}")
        list(APPEND problems "${source}: #include <${header}>")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "platform headers outside the platform folders:\n  ${text}")
endif()
message(STATUS "platform headers appear only in the platform folders")
