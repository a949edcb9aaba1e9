// Replay files: the inputs of a run, each at the tick count it arrived at:
// key-downs, and the medals refilled from outside the machine (game/refill.h).
//
//   # comment
//   <tick> <key>      key: left, right, or a decimal virtual-key code
//   <tick> refill:<medals>   medals: 1 to kMaxRefillMedals
//   <tick> <key> # a comment may also end a line
//
// Blank lines are ignored, and so is everything from a '#' to the end of its
// line. Ticks never decrease and are at most kMaxTicks; inputs with the same
// tick apply in file order. A UTF-8 byte-order mark at the start is skipped.
//
// An input other than a key is one word, "<kind>:<value>", so that a reader
// that does not know a kind refuses its line naming the whole word: readers
// older than refills say "FILE:LINE: bad key 'refill:1' (left, right or a
// virtual-key code 0-255)", and this one says that a kind it does not know
// may come from a newer program. The format has no version line: every
// reader refuses, at its line, what it cannot play, and a record without
// refills reads the same everywhere.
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
  int64_t tick = 0;    // ticks completed when the input arrives
  int32_t key = 0;     // Win32 virtual-key code (0 for a refill)
  int32_t refill = 0;  // > 0: not a key but a refill of this many medals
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

// Plays the inputs of tick `tickNumber`: calls key(vk) for each key and
// refill(medals) for each refill with that tick, in file order, from index
// `next` on, and returns the index of the first input not yet played. Inputs
// of earlier ticks are no longer due and are passed over rather than played
// late.
template <class Key, class Refill>
size_t playInputsOfTick(const std::vector<ReplayKey>& inputs, size_t next, int64_t tickNumber,
                        Key key, Refill refill) {
  while (next < inputs.size() && inputs[next].tick < tickNumber) ++next;
  for (; next < inputs.size() && inputs[next].tick == tickNumber; ++next) {
    if (inputs[next].refill > 0) {
      refill(inputs[next].refill);
    } else {
      key(inputs[next].key);
    }
  }
  return next;
}

// The keys alone, for a caller that has no refills to give (the Windows
// program, which refuses a file with them: hasRefills).
template <class Apply>
size_t playKeysOfTick(const std::vector<ReplayKey>& keys, size_t next, int64_t tickNumber,
                      Apply apply) {
  return playInputsOfTick(keys, next, tickNumber, apply, [](int32_t) {});
}

// Whether any of the inputs is a refill.
bool hasRefills(const std::vector<ReplayKey>& inputs);

// The text form of a list of inputs, readable by parseReplay; with a
// `startState`, its "# state:" line names that snapshot (a name without line
// breaks, e.g. the snapshot file's name when it lies beside the record).
std::string formatReplay(const std::vector<ReplayKey>& keys, const std::string& startState = {});

// Where the snapshot a replay names lies: `startState` as it stands when it is
// absolute, else taken from the folder of the replay file at `replayPath`.
std::string startStatePath(const std::string& replayPath, const std::string& startState);
