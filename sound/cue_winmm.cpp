// The WinMM backend of playCue: the platform plays the wave file in the
// background and a new cue stops the one still playing.
#include <windows.h>
// mmsystem.h needs the types of windows.h.
#include <mmsystem.h>

#include "sound/cue.h"

void playCue(const char* name) {
  sndPlaySoundA(name, SND_ASYNC);
}
