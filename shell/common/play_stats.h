// What happened in the player's play, counted from each tick's events: medals
// now and the best ever, coins dropped, medals won by payouts and refilled,
// the prizes by kind, the jackpots (the lamp meter's goal, which sets the
// 300-coin shower), the play time, and the medal count over this sitting and
// over all play. The Linux program and the page keep one each; it is never
// part of the machine, so it changes no frame, trace or replay.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "output/tick_output.h"

// The medal count over a run of ticks in a fixed number of buckets, each the
// lowest and highest count of its ticks. When the last bucket is full, pairs
// of buckets merge and each bucket spans twice the ticks: a year of play
// takes the same few KB as a minute, at a coarser grain.
inline constexpr int32_t kPlotBuckets = 240;

struct MedalPlot {
  int64_t ticksPerBucket = 1;
  int32_t used = 0;         // buckets with at least one tick
  int64_t ticksInLast = 0;  // ticks in bucket used - 1
  std::array<int32_t, kPlotBuckets> low{};
  std::array<int32_t, kPlotBuckets> high{};
  bool operator==(const MedalPlot&) const = default;
};

// One tick's medal count into the plot.
void plotMedals(MedalPlot& plot, int32_t medals);

inline constexpr size_t kPrizeKinds = 5;  // the kinds of enum Prize

struct PlayStats {
  int32_t medalsNow = 0;
  int32_t bestEver = 0;
  int64_t dropped = 0;                        // coins the player dropped from the chutes
  int64_t wonByPayouts = 0;                   // medals the payout line paid
  int64_t coinsPaid = 0;                      // coins that paid
  int64_t refilled = 0;                       // medals given back by the refill
  std::array<int64_t, kPrizeKinds> prizes{};  // reel stops, by Prize
  int64_t jackpots = 0;                       // lamp goals (each a 300-coin shower)
  int64_t bonusCoins = 0;                     // bonus coins put on the field
  int64_t playTicks = 0;                      // over all play
  MedalPlot allPlay;
  // This sitting's: not kept in the file.
  int64_t sittingTicks = 0;
  MedalPlot sitting;
  bool operator==(const PlayStats&) const = default;
};

// A sitting begins with the machine's medals (a resumed or a new machine).
void startSitting(PlayStats& stats, int32_t medals);

// Counts one tick's record: its events and the medals after it.
void countTick(PlayStats& stats, const TickOutput& out, int32_t medals);

// Medals the refill gave back; `medals` is how many.
void addRefill(PlayStats& stats, int32_t medals);

// The kept part of the stats as the bytes of a stats file, and back: every
// field checked, so a file that is not one written by encodeStats (cut off,
// another file, another version, values no play can give) is refused with a
// reason. On success the sitting's part of `stats` is left as it was.
inline constexpr uint32_t kStatsVersion = 1;
inline constexpr size_t kMaxStatsFileBytes = 64 * 1024;
std::vector<uint8_t> encodeStats(const PlayStats& stats);
bool decodeStats(const uint8_t* bytes, size_t size, PlayStats& stats, std::string& error);
