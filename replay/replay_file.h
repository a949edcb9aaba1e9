// Replay files: the key-downs of a run, each at the tick count it arrived at.
//
//   # comment
//   <tick> <key>      key: left, right, or a decimal virtual-key code
//   <tick> <key> # a comment may also end a key line
//
// Blank lines are ignored, and so is everything from a '#' to the end of its
// line. Ticks never decrease and are at most kMaxTicks; keys with the same
// tick apply in file order. A UTF-8 byte-order mark at the start is skipped.
//
// replay/ sits above game/ and below the shells: replay files, machine
// snapshots, the prepared loads and the headless runner zelvora-replay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ReplayKey {
  int64_t tick = 0;  // ticks completed when the key-down arrives
  int32_t key = 0;   // Win32 virtual-key code
  friend bool operator==(const ReplayKey&, const ReplayKey&) = default;
};

struct ReplayParse {
  std::vector<ReplayKey> keys;
  std::string startState;  // the "# state:" name as written, empty when none
  std::string error;       // "FILE:LINE: message" (or "FILE: message"), empty when good
};

// The longest run anything asks for: 100,000,000 ticks of 200 ms, about 231
// days of play. Replay ticks, snapshot ticks, --ticks and --freeze-after stay
// within it, so a run always ends and what is sized by its length stays
// bounded; a game that reaches it holds there, as after --freeze-after.
inline constexpr int64_t kMaxTicks = 100'000'000;
inline constexpr const char* kMaxTicksText = "100000000 ticks (about 231 days of play)";

// A replay file is read only up to this size (64 MB); a larger one is refused.
inline constexpr size_t kMaxReplayFileBytes = size_t{64} << 20;

ReplayParse parseReplay(const std::string& text, const std::string& fileName);

// Reads and parses a replay file. Only a regular file is opened: a directory,
// a FIFO or a device is refused with the reason, as is a missing file.
ReplayParse readReplayFile(const std::string& path);

// Text from a file made fit to quote in a message: at most about 60
// characters (then "..."), control and non-ASCII bytes written as \xNN.
std::string quoteForMessage(std::string_view text);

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

// The text form of a list of keys, readable by parseReplay; with a
// `startState`, its "# state:" line names that snapshot (a name without line
// breaks, e.g. the snapshot file's name when it lies beside the record).
std::string formatReplay(const std::vector<ReplayKey>& keys, const std::string& startState = {});

// Where the snapshot a replay names lies: `startState` as it stands when it is
// absolute, else taken from the folder of the replay file at `replayPath`.
std::string startStatePath(const std::string& replayPath, const std::string& startState);
