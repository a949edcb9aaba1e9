#include "sound/cue_recorder.h"

#include "sound/cue.h"

namespace {
std::vector<std::string>& cueLog() {
  static std::vector<std::string> log;
  return log;
}
}  // namespace

void playCue(const char* name) {
  cueLog().emplace_back(name);
}

const std::vector<std::string>& recordedCues() {
  return cueLog();
}

void clearRecordedCues() {
  cueLog().clear();
}
