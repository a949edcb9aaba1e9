// The SDL2 backend of playCue opens the audio device on the first cue; this
// closes it again (and the audio subsystem, if the first cue started it) and
// forgets the decoded cues. Optional at program exit; a later cue opens the
// device anew.
#pragma once

void shutdownCues();

// Bytes of sound still queued for the device: 0 after a cue that plays
// nothing, or without a device.
unsigned queuedCueBytes();
