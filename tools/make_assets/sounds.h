// The sound cues, synthesised: 16-bit PCM, mono, 22,050 Hz, every cue's peak
// at the same level (-3 dBFS) so none is louder than the others.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kSampleRate = 22050;
inline constexpr int32_t kPeakSample = 23197;  // 32767 at -3 dBFS

struct SoundCue {
  std::string file;
  std::vector<int16_t> samples;
};

std::vector<SoundCue> synthesiseCues();
// A RIFF WAVE file of the samples (PCM, 16 bits, mono, kSampleRate).
std::vector<uint8_t> encodeWav(const std::vector<int16_t>& samples);
