// The refill's note over the machine, drawn on the shown copy (the composed
// overlay), never in the game's frame: at 0 medals "OUT OF MEDALS" and when
// the next one comes, else a small countdown while one is coming.
#pragma once

#include <cstdint>

#include "game/refill_clock.h"
#include "graphics/canvas.h"

inline bool refillNoteShown(int32_t credits, const RefillClock& clock) {
  return refillShow(credits, clock) != RefillShow::None;
}

void drawRefillNote(Canvas& overlay, int32_t credits, const RefillClock& clock);
