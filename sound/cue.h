// Sound cues: one wave file played once, asynchronously; a new cue cuts the
// one still playing. Each executable links exactly one backend (WinMM, SDL2,
// WebAudio, or the recorder used by tests and the replay runner), through the
// platform target it links. Failures are silent. sound/ sits below game/,
// machine/ and prizes/ and takes the game's cue files from catalog/.
#pragma once

#include "catalog/cues.h"

// Plays the wave file `name`.
void playCue(const char* name);

// Plays one of the game's cues (catalog/cues.h).
inline void playCue(CueId id) {
  playCue(cueFile(id));
}
