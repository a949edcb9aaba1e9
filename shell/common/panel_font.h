// The pixel font of the panels drawn over the machine (how to play, the About
// box, the marks): every ASCII letter, digit and sign drawn by hand in a
// 5 x 9 box (7 rows above the baseline, 2 below) on the 6 x 12 cell of the
// game's 12-pixel text, so that the panels keep their layout. Letters that a
// small face blurs into one another have shapes of their own here: M keeps
// its V and m its three stems, 0 is slashed, Q has a tail, l a foot. Other
// bytes (Shift-JIS) are left to the canvas's text backend. The game's own
// frame never uses this font: its text stays the text backend's.
#pragma once

#include <cstdint>

#include "graphics/canvas.h"

inline constexpr int32_t kPanelGlyphWidth = 5;
inline constexpr int32_t kPanelGlyphRows = 9;
inline constexpr int32_t kPanelGlyphBaseline = 7;  // rows 0..6 stand on it
inline constexpr int32_t kPanelAdvance = 6;
inline constexpr int32_t kPanelCellHeight = 12;
inline constexpr int32_t kPanelGlyphTop = 2;  // the glyph's first row in the cell

// The rows of the glyph of `c` (bit 4 the leftmost column), or null when the
// font has none (outside ' '..'~').
const uint8_t* panelGlyph(char c);

// Draws `text` with the top-left of its first cell at (x, y), each font
// pixel a `zoom` x `zoom` block, in 0x00RRGGBB `color`. Shift-JIS characters
// are drawn by the text backend at the cell's height. Returns the x after
// the last cell.
int32_t drawPanelText(Canvas& canvas, int32_t x, int32_t y, const char* text, uint32_t color,
                      int32_t zoom = 1);

// The width of `text` in pixels at `zoom`, as drawPanelText advances.
int32_t panelTextWidth(const char* text, int32_t zoom = 1);
