// The SDL2 backend of playCue (Linux). A cue's wave file is read, decoded and
// converted to the device's format once and kept; a cue looks only at the
// file's stamp (files/file_stamp.h), and reads the file again only when the
// stamp changed. Each cue replaces whatever is still queued, so a new cue
// cuts the playing one, and a cue that cannot play (missing file, bad or
// refused file, failed conversion) still cuts it, as the new cue would have.
// The device is opened, and the game's cues read, by startCues or else on the
// first cue. Without a device the game says so once on stderr and runs
// silent.
#include "sound/cue_sdl.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/cues.h"
#include "files/printable.h"
#include "sound/cue.h"
#include "sound/cue_file.h"

namespace {

// The most the conversion of one cue may need at once (SDL converts in a
// buffer len_mult times the decoded length); with the bounds on a cue's
// rate, channels and length this is never reached by a real cue.
constexpr uint64_t kMaxConvertBytes = 16u << 20;

struct CueDevice {
  bool muted = false;
  bool tried = false;
  bool startedAudio = false;
  SDL_AudioDeviceID id = 0;
  SDL_AudioSpec output{};  // the format the device plays
};

CueDevice& cueDevice() {
  static CueDevice device;
  return device;
}

// One decoded cue, in the device's format. Empty samples: the file cannot
// be played, and is not looked at again until it changes.
struct CueSound {
  std::string name;
  FileStamp stamp;  // of the file the samples were read from
  std::vector<Uint8> samples;
  uint64_t lastUse = 0;  // 0: the slot is free
};

// The game has a handful of cues; a few more slots than that, reused least
// recently played first.
constexpr size_t kCueSlots = 16;

struct CueSounds {
  std::array<CueSound, kCueSlots> slots;
  uint64_t uses = 0;
  std::vector<uint8_t> fileBytes;  // scratch for reading a file
};

CueSounds& cueSounds() {
  static CueSounds sounds;
  return sounds;
}

void forgetSounds() {
  CueSounds& sounds = cueSounds();
  for (CueSound& sound : sounds.slots) sound = CueSound{};
  sounds.uses = 0;
  sounds.fileBytes = std::vector<uint8_t>{};
}

// Points fd 2 at /dev/null while it lives. Audio libraries print their own
// diagnostics while SDL probes them (ALSA prints a dozen "ALSA lib" lines on
// a machine without a sound card); the game reports the outcome itself.
struct QuietStderr {
  int saved = -1;

  QuietStderr() {
    std::fflush(stderr);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (saved >= 0 && dup2(null, 2) < 0) {
      close(saved);
      saved = -1;
    }
    close(null);
  }
  ~QuietStderr() {
    if (saved < 0) return;
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;
};

// One line on stderr when the device cannot be opened. A failed attempt is
// not repeated (until shutdownCues), so the game says it once.
void reportNoDevice(const char* reason) {
  const std::string text = reason != nullptr && reason[0] != '\0' ? reason : "unknown reason";
  printMessage("zelvora: no audio device (" + text + "); the game runs without sound");
}

// Opens the default output once; a failed attempt is not repeated.
bool openDevice(CueDevice& device) {
  if (device.tried) return device.id != 0;
  device.tried = true;
  std::string failure;
  {
    const QuietStderr quiet;
    bool audio = SDL_WasInit(SDL_INIT_AUDIO) != 0;
    if (!audio) {
      audio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
      device.startedAudio = audio;
      if (!audio) failure = SDL_GetError();
    }
    if (audio) {
      SDL_AudioSpec wanted{};
      wanted.freq = 22050;
      wanted.format = AUDIO_S16SYS;
      wanted.channels = 1;
      wanted.samples = 1024;
      device.id =
          SDL_OpenAudioDevice(nullptr, 0, &wanted, &device.output, SDL_AUDIO_ALLOW_ANY_CHANGE);
      if (device.id == 0) failure = SDL_GetError();
    }
  }
  if (device.id == 0) {
    reportNoDevice(failure.c_str());
    return false;
  }
  SDL_PauseAudioDevice(device.id, 0);
  return true;
}

// Decodes the wave in `bytes` and converts it to the device's format into
// `samples`; false (with `samples` empty) when it is not a cue we can play.
bool decodeCue(const CueDevice& device, std::vector<uint8_t>& bytes, std::vector<Uint8>& samples) {
  samples.clear();
  if (!checkCueWave(bytes.data(), bytes.size())) return false;
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (source == nullptr) return false;
  SDL_AudioSpec wave{};
  Uint8* decoded = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV_RW(source, 1, &wave, &decoded, &length) == nullptr) return false;

  // The decoder's own idea of the format must be within a cue's bounds too.
  const uint64_t frameBytes = static_cast<uint64_t>(SDL_AUDIO_BITSIZE(wave.format) / 8) *
                              static_cast<uint64_t>(wave.channels);
  bool ok = wave.freq >= kMinCueRate && wave.freq <= kMaxCueRate && wave.channels >= 1 &&
            wave.channels <= kMaxCueChannels && frameBytes > 0 &&
            length <= frameBytes * static_cast<uint64_t>(wave.freq) * kMaxCueSeconds;
  SDL_AudioCVT cvt;
  int built = -1;
  if (ok) {
    built = SDL_BuildAudioCVT(&cvt, wave.format, wave.channels, wave.freq, device.output.format,
                              device.output.channels, device.output.freq);
    ok = built >= 0;
  }
  if (ok && built == 0) {
    samples.assign(decoded, decoded + length);
  } else if (ok) {
    const uint64_t bufferBytes =
        static_cast<uint64_t>(length) * static_cast<uint64_t>(cvt.len_mult);
    ok = bufferBytes <= kMaxConvertBytes;
    if (ok) {
      samples.resize(bufferBytes);
      std::memcpy(samples.data(), decoded, length);
      cvt.buf = samples.data();
      cvt.len = static_cast<int>(length);
      ok = SDL_ConvertAudio(&cvt) == 0;
      if (ok) {
        samples.resize(static_cast<size_t>(cvt.len_cvt));
        samples.shrink_to_fit();
      }
    }
  }
  SDL_FreeWAV(decoded);
  if (!ok) samples = std::vector<Uint8>{};
  return ok;
}

// The kept sound for `name`, read and decoded anew if the file changed; null
// when there is nothing to play.
const CueSound* soundFor(const CueDevice& device, const char* name) {
  FileStamp stamp;
  if (statCueFile(name, stamp) != CueFileStatus::Ok) return nullptr;
  CueSounds& sounds = cueSounds();
  CueSound* slot = nullptr;
  bool fresh = false;
  for (CueSound& sound : sounds.slots) {
    if (sound.lastUse != 0 && sound.name == name) {
      slot = &sound;
      break;
    }
  }
  if (slot == nullptr) {
    slot = &sounds.slots[0];
    for (CueSound& sound : sounds.slots) {
      if (sound.lastUse < slot->lastUse) slot = &sound;
    }
    *slot = CueSound{};
    slot->name = name;
    fresh = true;
  }
  slot->lastUse = ++sounds.uses;
  if (fresh || !(slot->stamp == stamp)) {
    slot->stamp = stamp;
    slot->samples.clear();
    if (readCueFile(name, sounds.fileBytes, slot->stamp) == CueFileStatus::Ok) {
      decodeCue(device, sounds.fileBytes, slot->samples);
    }
  }
  return slot->samples.empty() ? nullptr : slot;
}

}  // namespace

void playCue(const char* name) {
  CueDevice& device = cueDevice();
  if (!openDevice(device)) return;
  const CueSound* sound = name != nullptr && !device.muted ? soundFor(device, name) : nullptr;
  SDL_ClearQueuedAudio(device.id);
  if (sound != nullptr) {
    SDL_QueueAudio(device.id, sound->samples.data(), static_cast<Uint32>(sound->samples.size()));
  }
}

void setCuesMuted(bool muted) {
  CueDevice& device = cueDevice();
  device.muted = muted;
  if (muted && device.id != 0) SDL_ClearQueuedAudio(device.id);
}

void startCues() {
  CueDevice& device = cueDevice();
  if (!openDevice(device)) return;
  // The game's cues are read and decoded now, so that a cue played inside a
  // tick only looks at its file's stamp.
  for (const char* name : kCueFiles) soundFor(device, name);
}

unsigned queuedCueBytes() {
  const CueDevice& device = cueDevice();
  return device.id != 0 ? SDL_GetQueuedAudioSize(device.id) : 0;
}

void shutdownCues() {
  CueDevice& device = cueDevice();
  if (device.id != 0) SDL_CloseAudioDevice(device.id);
  if (device.startedAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  const bool muted = device.muted;
  device = CueDevice{};
  device.muted = muted;
  // Kept sounds are in this device's format; the next device may differ.
  forgetSounds();
}
