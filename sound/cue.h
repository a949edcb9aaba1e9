// Sound cues: one wave file played once, asynchronously; a new cue cuts the
// one still playing. Each executable links exactly one backend (WinMM, SDL2,
// or the recorder used by tests and the replay runner). Failures are silent.
#pragma once

void playCue(const char* name);
