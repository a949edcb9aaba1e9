// Sound cues: one wave file played once, asynchronously; a new cue cuts the
// one still playing. Each program that sounds links exactly one backend
// (WinMM, SDL2 or WebAudio) through the platform target it links; the tick
// plays nothing itself, and a shell plays the cues of each tick's output
// right after the tick. Failures are silent. sound/ takes the game's cue
// files from catalog/.
#pragma once

#include <span>

#include "catalog/cues.h"

// Plays the wave file `name`.
void playCue(const char* name);

// Plays one of the game's cues (catalog/cues.h).
inline void playCue(CueId id) {
  playCue(cueFile(id));
}

// Plays a tick's cues in the order it issued them, so the last one is the one
// left sounding, as if each had played at its moment in the tick.
inline void playCues(std::span<const CueId> cues) {
  for (CueId id : cues) playCue(id);
}
