# The platform targets: each executable links exactly one, which brings its
# text backend (graphics/) and, for the programs that sound, its cue backend
# (sound/).
#   zelvora_platform_sdl, _win32, _web  the programs of each platform
#   zelvora_platform_headless           the platform's text, no sound:
#                                       zelvora-replay, the bench and the
#                                       tests that draw text (they read the
#                                       cues from each tick's output)
#   zelvora_platform_null               no text, no sound: tests that need no
#                                       font
# The game's libraries call the text functions the platform defines, so a link
# line names the platform target after them; the frame renderers (which draw
# text) come first in it.
function(zelvora_platform name text)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE zelvora_renderer ${text} ${ARGN})
endfunction()

if(WIN32)
  set(zelvora_platform_text zelvora_text_gdi)
  zelvora_platform(zelvora_platform_win32 zelvora_text_gdi zelvora_cue_winmm)
elseif(EMSCRIPTEN)
  set(zelvora_platform_text zelvora_text_glyph_table)
  zelvora_platform(zelvora_platform_web zelvora_text_glyph_table zelvora_cue_webaudio)
else()
  set(zelvora_platform_text zelvora_text_freetype)
  zelvora_platform(zelvora_platform_sdl zelvora_text_freetype zelvora_cue_sdl)
endif()
zelvora_platform(zelvora_platform_headless ${zelvora_platform_text})
zelvora_platform(zelvora_platform_null zelvora_text_null)
