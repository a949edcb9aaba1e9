// Text drawing: one free function, renderText, defined by each text backend
// library (FreeType on Linux, GDI on Windows, the glyph table in the browser,
// and a null one that draws nothing). An executable links exactly one backend
// through its platform target. Each backend library also defines
// Canvas::drawText (graphics/canvas_text.cpp), so zelvora_graphics itself
// names no backend.
#pragma once

#include <algorithm>
#include <cstdint>

#include "graphics/canvas.h"

// A height of 0 asks for the system's default size. GDI gives the game's face
// a 16-pixel cell then, exactly as for a height of 16.
constexpr int32_t kDefaultTextCellHeight = 16;

// The cell height a backend draws `cellHeight` at.
constexpr int32_t resolvedCellHeight(int32_t cellHeight) {
  return cellHeight == 0 ? kDefaultTextCellHeight : cellHeight;
}

// Draws a NUL-terminated Shift-JIS string in the game's gothic face with a
// transparent background. (x, y) is the top-left corner of the first
// character cell, `cellHeight` the height as CreateFontA reads it (positive:
// the cell, negative: the em, 0: the default size), `colorRefValue` a Win32
// COLORREF. Returns the box of its ink within the canvas (right and bottom
// excluded): every pixel it changed lies inside, and clearBlack needs no
// more. An empty box when it drew nothing (an empty string draws nothing).
CanvasRect renderText(Canvas& canvas, int32_t x, int32_t y, const char* sjisText,
                      int32_t cellHeight, uint32_t colorRefValue);

// Grows the box of inked pixels (empty while right <= left) by the pixel (x, y).
inline void includePixel(CanvasRect& box, int32_t x, int32_t y) {
  if (box.right <= box.left) {
    box = CanvasRect{x, y, x + 1, y + 1};
    return;
  }
  box.left = std::min(box.left, x);
  box.top = std::min(box.top, y);
  box.right = std::max(box.right, x + 1);
  box.bottom = std::max(box.bottom, y + 1);
}
