// The glyph-table text backend (the browser build): the game's texts from
// the table written at build time, the same pixels the FreeType backend draws.
#include "graphics/glyph_table.h"
#include "graphics/text.h"

CanvasRect renderText(Canvas& canvas, int32_t x, int32_t y, const char* sjisText,
                      int32_t cellHeight, uint32_t colorRefValue) {
  return renderTextFromTable(kGameGlyphTable, canvas, x, y, sjisText, cellHeight, colorRefValue);
}
