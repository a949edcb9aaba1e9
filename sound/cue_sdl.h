// The SDL2 backend of playCue: the audio device and the decoded cues.
#pragma once

// Opens the device now rather than on the first cue, so that opening it (which
// may wait on the sound server) never happens on a tick's beat, and reads and
// decodes the game's cues (catalog/cues.h) from the working directory, so
// that a tick's cue reads its file only when it has changed since.
// Without a device it says so once on stderr; the game then runs silent.
// Optional: the first cue opens the device otherwise.
void startCues();
// Closes the device again (and the audio subsystem, if opening it started it)
// and forgets the decoded cues. Optional at program exit; a later cue opens
// the device anew.
void shutdownCues();

// Muted, a cue still cuts the one playing but sounds nothing; muting also
// silences the cue that is playing. The game issues the same cues either way.
void setCuesMuted(bool muted);

// Bytes of sound still queued for the device: 0 after a cue that plays
// nothing, or without a device.
unsigned queuedCueBytes();
