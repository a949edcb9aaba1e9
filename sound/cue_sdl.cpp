// The SDL2 backend of playCue (Linux). Each cue loads its wave file anew,
// converts it to the device's format and replaces whatever is still queued,
// so a new cue cuts the playing one. The device is opened on the first cue.
// Nothing here blocks and no failure is reported: without a device the game
// is silent; a missing or bad file plays nothing but still cuts the cue
// that was playing, as the new cue would have.
#include "sound/cue_sdl.h"

#include <SDL.h>

#include <cstdint>

#include "sound/cue.h"

namespace {

struct CueDevice {
  bool tried = false;
  bool startedAudio = false;
  SDL_AudioDeviceID id = 0;
  SDL_AudioSpec output{};  // the format the device plays
};

CueDevice& cueDevice() {
  static CueDevice device;
  return device;
}

// Opens the default output once; a failed attempt is not repeated.
bool openDevice(CueDevice& device) {
  if (device.tried) return device.id != 0;
  device.tried = true;
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    device.startedAudio = true;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = 22050;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  device.id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &device.output, SDL_AUDIO_ALLOW_ANY_CHANGE);
  if (device.id == 0) return false;
  SDL_PauseAudioDevice(device.id, 0);
  return true;
}

// Queues `length` bytes of `source` (in `sourceSpec`'s format) in place of
// what is still queued.
void queueConverted(const CueDevice& device, const SDL_AudioSpec& sourceSpec, Uint8* source,
                    Uint32 length) {
  SDL_AudioCVT cvt;
  const int built =
      SDL_BuildAudioCVT(&cvt, sourceSpec.format, sourceSpec.channels, sourceSpec.freq,
                        device.output.format, device.output.channels, device.output.freq);
  if (built < 0) return;
  if (built == 0) {
    SDL_ClearQueuedAudio(device.id);
    SDL_QueueAudio(device.id, source, length);
    return;
  }
  cvt.len = static_cast<int>(length);
  cvt.buf = static_cast<Uint8*>(SDL_malloc(static_cast<size_t>(cvt.len) * cvt.len_mult));
  if (cvt.buf == nullptr) return;
  SDL_memcpy(cvt.buf, source, length);
  if (SDL_ConvertAudio(&cvt) == 0) {
    SDL_ClearQueuedAudio(device.id);
    SDL_QueueAudio(device.id, cvt.buf, static_cast<Uint32>(cvt.len_cvt));
  }
  SDL_free(cvt.buf);
}

}  // namespace

void playCue(const char* name) {
  if (name == nullptr) return;
  CueDevice& device = cueDevice();
  if (!openDevice(device)) return;
  SDL_AudioSpec fileSpec{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV(name, &fileSpec, &samples, &length) == nullptr) {
    SDL_ClearQueuedAudio(device.id);
    return;
  }
  queueConverted(device, fileSpec, samples, length);
  SDL_FreeWAV(samples);
}

void shutdownCues() {
  CueDevice& device = cueDevice();
  if (device.id != 0) SDL_CloseAudioDevice(device.id);
  if (device.startedAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device = CueDevice{};
}
