// The refill's note over the machine, drawn on the shown copy (the composed
// overlay), never in the game's frame: at 0 medals "OUT OF MEDALS" and when
// the next one comes, else a small countdown while one is coming.
#pragma once

#include <cstdint>

#include "graphics/canvas.h"
#include "shell/common/refill_clock.h"

inline bool refillNoteShown(int32_t credits, const RefillClock& clock) {
  return refillShow(credits, clock) != RefillShow::None;
}

void drawRefillNote(Canvas& overlay, int32_t credits, const RefillClock& clock);
