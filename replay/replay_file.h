// Replay files: the key-downs of a run, each at the tick count it arrived at.
//
//   # comment
//   <tick> <key>      key: left, right, or a decimal virtual-key code
//
// Blank lines and lines starting with '#' are ignored. Ticks never decrease;
// keys with the same tick apply in file order.
#pragma once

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

// The text form of a list of keys, readable by parseReplay.
std::string formatReplay(const std::vector<ReplayKey>& keys);
