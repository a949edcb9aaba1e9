// Canvas::drawText with the stored text style. Compiled into every text
// backend library (not into zelvora_graphics), so the surface's text call is
// the backend's that the program links.
#include "graphics/canvas.h"
#include "graphics/text.h"

void Canvas::drawText(int32_t x, int32_t y, const char* text) {
  if (text == nullptr || text[0] == '\0') return;
  const CanvasRect inked =
      renderText(*this, x, y, text, fontHeight, colorRef(textRed, textGreen, textBlue));
  markDrawn(inked.left, inked.top, inked.right, inked.bottom);
}
