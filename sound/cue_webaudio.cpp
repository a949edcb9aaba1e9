#include "sound/cue_webaudio.h"

#include <emscripten.h>

#include "sound/cue.h"

namespace {

std::vector<std::string>& cueLog() {
  static std::vector<std::string> log = [] {
    std::vector<std::string> reserved;
    reserved.reserve(16);
    return reserved;
  }();
  return log;
}

}  // namespace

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
  cueLog().emplace_back(name);
  zelvoraPlayCueInPage(name);
}

const std::vector<std::string>& webCuesIssued() {
  return cueLog();
}

void clearWebCues() {
  cueLog().clear();
}
