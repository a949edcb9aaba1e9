// The SDL2 backend of playCue opens the audio device on the first cue; this
// closes it again (and the audio subsystem, if the first cue started it).
// Optional at program exit; a later cue opens the device anew.
#pragma once

void shutdownCues();
