// Replay files: the key-downs of a run, each at the tick count it arrived at.
//
//   # comment
//   <tick> <key>      key: left, right, or a decimal virtual-key code
//
// Blank lines and lines starting with '#' are ignored. Ticks never decrease;
// keys with the same tick apply in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ReplayKey {
  int64_t tick = 0;  // ticks completed when the key-down arrives
  int32_t key = 0;   // Win32 virtual-key code
  friend bool operator==(const ReplayKey&, const ReplayKey&) = default;
};

struct ReplayParse {
  std::vector<ReplayKey> keys;
  std::string error;  // "FILE:LINE: message", empty when the file is good
};

ReplayParse parseReplay(const std::string& text, const std::string& fileName);
ReplayParse readReplayFile(const std::string& path);

// Plays the keys of tick `tickNumber`: calls apply(vk) for each key with that
// tick, in file order, from index `next` on, and returns the index of the
// first key not yet played. Keys of earlier ticks are no longer due and are
// passed over rather than played late.
template <class Apply>
size_t playKeysOfTick(const std::vector<ReplayKey>& keys, size_t next, int64_t tickNumber,
                      Apply apply) {
  while (next < keys.size() && keys[next].tick < tickNumber) ++next;
  for (; next < keys.size() && keys[next].tick == tickNumber; ++next) apply(keys[next].key);
  return next;
}

// The text form of a list of keys, readable by parseReplay.
std::string formatReplay(const std::vector<ReplayKey>& keys);
