#include "tools/make_assets/art.h"

#include <cmath>

#include "tools/make_assets/pixel_font.h"

void paintText(Layer& layer, std::string_view text, int32_t x, int32_t y, int32_t scale,
               Rgb color) {
  forEachTextPixel(text, x, y, scale,
                   [&](int32_t px, int32_t py) { layer.blend(px, py, color, 255); });
}

void paintTextOutlined(Layer& layer, std::string_view text, int32_t x, int32_t y, int32_t scale,
                       Rgb color, Rgb outline) {
  for (int32_t dy = -1; dy <= 1; ++dy) {
    for (int32_t dx = -1; dx <= 1; ++dx) {
      if (dx != 0 || dy != 0) paintText(layer, text, x + dx, y + dy, scale, outline);
    }
  }
  paintText(layer, text, x, y, scale, color);
}

int32_t centredTextX(std::string_view text, double cx, int32_t scale) {
  return static_cast<int32_t>(std::floor(cx - textWidth(text, scale) / 2.0 + 0.5));
}

std::vector<SpriteArt> drawAllSprites() {
  std::vector<SpriteArt> all;
  auto opaque = [&](const char* name, Bitmap image) {
    all.push_back({name, name, std::move(image), Bitmap()});
  };
  auto pair = [&](const char* name, const char* maskName, SpritePair p) {
    all.push_back({name, maskName, std::move(p.image), std::move(p.mask)});
  };
  opaque("back.bmp", drawBack());
  pair("base.bmp", "basemask.bmp", drawBase());
  pair("bar.bmp", "barmask.bmp", drawBar());
  opaque("top.bmp", drawTopPanel(false));
  opaque("congratulation.bmp", drawTopPanel(true));
  pair("move.bmp", "movemask.bmp", drawGate());
  pair("coin.bmp", "coinmask.bmp", drawFallingCoin());
  pair("coin2.bmp", "coin2mask.bmp", drawLyingCoin());
  pair("bonus.bmp", "bonusmask.bmp", drawBonusMarker());
  pair("magic.bmp", "magicmask.bmp", drawMagician());
  pair("clean.bmp", "cleanmask.bmp", drawSweeper(0));
  pair("clean2.bmp", "clean2mask.bmp", drawSweeper(1));
  return all;
}
