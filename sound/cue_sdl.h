// The SDL2 backend of playCue: the audio device and the decoded cues.
#pragma once

// Opens the device now rather than on the first cue, so that opening it (which
// may wait on the sound server) never happens inside a tick. Without a device
// it says so once on stderr; the game then runs silent. Optional: the first
// cue opens the device otherwise.
void startCues();
// Closes the device again (and the audio subsystem, if opening it started it)
// and forgets the decoded cues. Optional at program exit; a later cue opens
// the device anew.
void shutdownCues();

// Bytes of sound still queued for the device: 0 after a cue that plays
// nothing, or without a device.
unsigned queuedCueBytes();
