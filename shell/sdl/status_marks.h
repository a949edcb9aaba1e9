// The small marks in the top-right corner of the window's view that say the
// game is paused or muted: a pause sign and a struck-out speaker on dark
// tiles with the panels' gold frame. Drawn on the shown copy only.
#pragma once

#include <cstdint>

#include "graphics/canvas.h"

inline constexpr int32_t kMarkSize = 18;
inline constexpr int32_t kMarkTop = 4;
inline constexpr int32_t kMarkGap = 4;
// The right edge of the rightmost mark, in client pixels: the black corner
// beside the cabinet, clear of the HUD and of the machine's pictures.
inline constexpr int32_t kMarksRight = 380;

// The tile of the mark at `place` (0 the rightmost).
CanvasRect markTile(int32_t place);

// Draws the marks that apply, right to left: muted, then paused.
void drawStatusMarks(Canvas& overlay, bool paused, bool muted);
