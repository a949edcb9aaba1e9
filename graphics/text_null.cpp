// The null text backend: draws no text. For programs and tests that need a
// Canvas but no font.
#include "graphics/text.h"

CanvasRect renderText(Canvas&, int32_t, int32_t, const char*, int32_t, uint32_t) {
  return CanvasRect{};
}
