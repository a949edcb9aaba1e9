// Play records: the cabinet a game started from and every input of every
// tick after it, as text, so the game plays back exactly (zelvora-replay
// plays one, printing the trace and the cabinet's hash at every tick).
//
//   # Zelvora play record 1          the first line, exactly
//   snapshot <hex>                   the start cabinet's bytes (cabinet_snapshot.h),
//                                    over as many lines as it takes, before any input
//   <tick> seat <station> <player> <medals>
//   <tick> leave <station>
//   <tick> key <station> left|right
//   <tick> refill <station> <medals>
//   <tick> end                       optional, last: the record runs to this tick
//
// Without snapshot lines the game starts from an empty cabinet at tick 0
// (startCabinet). Inputs of one tick apply in file order after that tick has
// run (cabinet.h); ticks never decrease, lie at or after the start's tick and
// at most kMaxTicks. Stations are 0-7, players a decimal id up to 2^64-1,
// medals 0 to kMaxCredits. Blank lines and '#' comments are ignored as in a
// replay file; a UTF-8 byte-order mark at the start is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cabinet/cabinet.h"

inline constexpr const char* kPlayRecordHeader = "# Zelvora play record 1";

struct RecordInput {
  int64_t tick = 0;
  CabinetInput input;
  bool operator==(const RecordInput&) const = default;
};

struct PlayRecord {
  std::vector<RecordInput> inputs;
  int64_t endTick = -1;  // the "end" line's tick, -1 without one
  std::string error;     // "FILE:LINE: message" (or "FILE: message"), empty when good
};

// True when `text` starts with the header line (after a byte-order mark).
bool isPlayRecord(const std::string& text);

// Parses a record and restores its start into `start` (a record without a
// snapshot starts from startCabinet). On an error `start` may hold the empty
// cabinet.
PlayRecord parsePlayRecord(const std::string& text, const std::string& fileName, Cabinet& start);

// Reads a record file: a regular file only, up to 64 MB.
PlayRecord readPlayRecordFile(const std::string& path, Cabinet& start);

// The text of a record from `start` with `inputs` (ticks never decreasing,
// none before start's), ending at `endTick` when it is 0 or more.
std::string formatPlayRecord(const Cabinet& start, const std::vector<RecordInput>& inputs,
                             int64_t endTick = -1);

// Plays the inputs of tick `tickNumber` from index `next` on, in order, and
// returns the index of the first input of a later tick.
size_t applyRecordInputs(Cabinet& cabinet, const std::vector<RecordInput>& inputs, size_t next,
                         int64_t tickNumber, TickOutput& coming);
