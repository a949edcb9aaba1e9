/*
 * Blends pixel-font text onto a layer at full opacity and finds where centred text starts.
 */
#include "tools/make_assets/paint.h"

#include <cmath>

#include "tools/make_assets/pixel_font.h"

void paintText(Layer& layer, std::string_view text, int32_t x, int32_t y, int32_t scale,
               Rgb color) {
  forEachTextPixel(text, x, y, scale,
                   [&](int32_t px, int32_t py) { layer.blend(px, py, color, 255); });
}

void paintTextOutlined(Layer& layer, std::string_view text, int32_t x, int32_t y, int32_t scale,
                       Rgb color, Rgb outline) {
  // The eight shifted copies go down first, so the final pass covers them wherever they overlap
  // the letters.
  for (int32_t dy = -1; dy <= 1; ++dy) {
    for (int32_t dx = -1; dx <= 1; ++dx) {
      if (dx != 0 || dy != 0) paintText(layer, text, x + dx, y + dy, scale, outline);
    }
  }
  paintText(layer, text, x, y, scale, color);
}

int32_t centredTextX(std::string_view text, double cx, int32_t scale) {
  // Halves round up: cx 50 and width 11 give 44.5, hence 45.
  return static_cast<int32_t>(std::floor(cx - textWidth(text, scale) / 2.0 + 0.5));
}
