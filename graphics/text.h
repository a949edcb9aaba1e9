// Text rendering behind one call; each executable links exactly one backend
// (FreeType on Linux, GDI on Windows).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "graphics/canvas.h"

// Draws a NUL-terminated Shift-JIS string in the game's gothic face with a
// transparent background. (x, y) is the top-left corner of the first
// character cell, `cellHeight` the cell height in pixels as CreateFontA reads
// a positive height, `colorRefValue` a Win32 COLORREF. An empty string draws
// nothing.
void renderText(Canvas& canvas, int32_t x, int32_t y, const char* sjisText, int32_t cellHeight,
                uint32_t colorRefValue);

// What a backend tells the canvas it may have drawn. No byte of a code page
// 932 string draws wider than a cell (a double-byte character is two bytes
// and at most one cell wide); glyphs may lean back a little and reach below
// the cell, so the box has a margin of cells around it.
inline void markTextDrawn(Canvas& canvas, int32_t x, int32_t y, const char* sjisText,
                          int32_t cellHeight) {
  const int64_t cell = cellHeight < 0 ? -int64_t{cellHeight} : std::max<int64_t>(cellHeight, 1);
  const int64_t bytes = static_cast<int64_t>(std::strlen(sjisText));
  canvas.markDrawn(int64_t{x} - 2 * cell, int64_t{y} - cell, int64_t{x} + (bytes + 2) * cell,
                   int64_t{y} + 3 * cell);
}
