// The small marks in the top-right corner of the window's view that say the
// game is paused or muted: a pause sign and a struck-out speaker on dark
// tiles with the panels' gold frame, side by side. Drawn on the shown copy
// only: over the composed view, or as a strip of their own that the window
// lays over the frame's rows (presentScreen's box), so that a muted game
// costs no composing at each tick.
#pragma once

#include <cstdint>

#include "graphics/canvas.h"

inline constexpr int32_t kMarkSize = 18;
inline constexpr int32_t kMarkTop = 4;
// The right edge of the marks, in client pixels: the black corner beside the
// cabinet, clear of the HUD and of the machine's pictures.
inline constexpr int32_t kMarksRight = 380;

// How many marks apply.
int32_t markCount(bool paused, bool muted);

// Where `count` marks lie in the client area (empty for none).
CanvasRect marksRect(int32_t count);

// Draws the marks that apply, right to left (muted, then paused), the strip's
// top-left corner at (left, top) of `canvas`.
void drawStatusMarks(Canvas& canvas, int32_t left, int32_t top, bool paused, bool muted);
