// The WebAudio backend of playCue (the browser build). The page's script
// plays the cue's wave file; the names of the cues issued since the last
// clear are kept for the check mode's trace line.
#pragma once

#include <string>
#include <vector>

const std::vector<std::string>& webCuesIssued();
void clearWebCues();
