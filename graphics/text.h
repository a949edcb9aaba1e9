// Text rendering behind one call; each executable links exactly one backend
// (FreeType on Linux, GDI on Windows).
#pragma once

#include <cstdint>

class Canvas;

// Draws a NUL-terminated Shift-JIS string in the game's gothic face with a
// transparent background. (x, y) is the top-left corner of the first
// character cell, `cellHeight` the cell height in pixels as CreateFontA reads
// a positive height, `colorRefValue` a Win32 COLORREF. An empty string draws
// nothing.
void renderText(Canvas& canvas, int32_t x, int32_t y, const char* sjisText, int32_t cellHeight,
                uint32_t colorRefValue);
