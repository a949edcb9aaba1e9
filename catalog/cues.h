// The game's sound cues: each one wave file. The game names a cue by its id;
// the table gives its file, which is also the name the trace prints.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum class CueId : uint8_t {
  ReelSpin,   // each tick the reel spins
  ReelStop,   // the reel stops
  Goal,       // the lamp meter reaches its goal
  GateCatch,  // a falling coin enters the gate
  Payout,     // a normal coin pays out
  BonusPayout,
  Magic,  // the magician's bonus coins appear
  Sweep,  // a step of the sweeper
};
inline constexpr size_t kCueCount = 8;

// Indexed by CueId.
inline constexpr std::array<const char*, kCueCount> kCueFiles{
    "s.wav", "stop.wav", "goal.wav", "in.wav", "coin.wav", "coin2.wav", "magic.wav", "cl.wav",
};

constexpr const char* cueFile(CueId id) {
  return kCueFiles[static_cast<size_t>(id)];
}
