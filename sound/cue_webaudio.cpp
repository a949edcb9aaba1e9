// The WebAudio backend of playCue (the browser build). The page's script
// plays the cue's wave file.
#include <emscripten.h>

#include "sound/cue.h"

// Hands the cue to the page (which decodes each wave once and lets a new cue
// cut the playing one); without the page's player, as under node, nothing
// plays.
// clang-format off
EM_JS(void, zelvoraPlayCueInPage, (const char* name), {
  if (Module["zelvoraPlayCue"]) Module["zelvoraPlayCue"](UTF8ToString(name));
});
// clang-format on

void playCue(const char* name) {
  if (name == nullptr) return;
  zelvoraPlayCueInPage(name);
}
