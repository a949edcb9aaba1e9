// What the player sees of the stats: the stats panel over the machine (the
// counts, the prizes by kind with their sprites, and plots of the medal count
// over this sitting and over all play), and the short marks over the shown
// machine where a coin pays ("+1", "+50"), a prize starts or the jackpot
// comes. Both are drawn into the shown copy of the machine, never into the
// game's back buffer.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/canvas.h"
#include "output/tick_output.h"
#include "shell/common/play_stats.h"

// The panel in client pixels (over the machine region).
inline constexpr int32_t kStatsLeft = 4;
inline constexpr int32_t kStatsTop = 4;
inline constexpr int32_t kStatsRight = 380;
inline constexpr int32_t kStatsBottom = 387;

// Draws the panel into `overlay` (at least kStatsRight x kStatsBottom).
void drawStatsPanel(Canvas& overlay, const PlayStats& stats);

// The marks: each lasts kMarkTicks ticks (about a second) from the tick it
// came in, rising as it goes. A payout close to a payout mark still showing
// adds to it and starts its time again.
inline constexpr int32_t kMarkTicks = 5;
inline constexpr size_t kMaxMarks = 24;

enum class MarkKind : uint8_t { Payout, Prize, Jackpot };

struct Mark {
  MarkKind kind = MarkKind::Payout;
  Prize prize = Prize::Shower;
  int32_t x = 0;      // a payout's x (of the coin's middle) in client pixels
  int32_t value = 0;  // a payout's medals
  int64_t tick = 0;   // the tick it came in (or was last added to)
};

struct Marks {
  std::array<Mark, kMaxMarks> marks{};
  size_t count = 0;
};

// Adds the marks of the tick numbered `tick` from its record, and drops the
// marks whose time is over.
void addMarks(Marks& marks, const TickOutput& out, int64_t tick);
// Draws the marks still showing at `tick` into `overlay`.
void drawMarks(Canvas& overlay, const Marks& marks, int64_t tick);
inline bool anyMarks(const Marks& marks, int64_t tick) {
  for (size_t i = 0; i < marks.count; ++i) {
    if (tick - marks.marks[i].tick < kMarkTicks) return true;
  }
  return false;
}
