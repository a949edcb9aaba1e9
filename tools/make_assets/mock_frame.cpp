#include "tools/make_assets/mock_frame.h"

#include <string>

#include "catalog/geometry.h"
#include "catalog/sprites.h"
#include "tools/make_assets/pixel_font.h"

namespace {

struct Composer {
  const std::vector<SpriteArt>& sprites;
  Bitmap frame{kFrameWidth, kFrameHeight, 0};

  const SpriteArt& find(SpriteId id) const {
    for (const SpriteArt& s : sprites) {
      if (s.imageFile == spriteFiles(id).image) return s;
    }
    return sprites.front();
  }

  void fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color) {
    for (int32_t y = y0; y < y1; ++y) {
      for (int32_t x = x0; x < x1; ++x) frame.at(x, y) = color;
    }
  }

  // A disc filling the size x size box at (x, y).
  void disc(int32_t x, int32_t y, int32_t size, uint32_t color) {
    for (int32_t py = 0; py < size; ++py) {
      for (int32_t px = 0; px < size; ++px) {
        const int32_t dx = 2 * px + 1 - size;
        const int32_t dy = 2 * py + 1 - size;
        if (dx * dx + dy * dy <= size * size) frame.at(x + px, y + py) = color;
      }
    }
  }

  // The game's sprite rule: each pixel becomes (D | mask) & image, both scaled to the drawn size.
  void draw(int32_t x, int32_t y, SpriteId id, int32_t w, int32_t h) {
    const SpriteArt& s = find(id);
    const Bitmap image = scaleNearest(s.image, w, h);
    const Bitmap mask = s.opaque() ? image : scaleNearest(s.mask, w, h);
    for (int32_t py = 0; py < h; ++py) {
      for (int32_t px = 0; px < w; ++px) {
        const int32_t fx = x + px;
        const int32_t fy = y + py;
        if (fx < 0 || fy < 0 || fx >= frame.width || fy >= frame.height) continue;
        uint32_t& d = frame.at(fx, fy);
        d = (d | mask.at(px, py)) & image.at(px, py);
      }
    }
  }
  // The same at the size the game draws the sprite at.
  void draw(int32_t x, int32_t y, SpriteId id) {
    draw(x, y, id, spriteFiles(id).width, spriteFiles(id).height);
  }
};

}  // namespace

Bitmap composeMockFrame(const std::vector<SpriteArt>& sprites, const MockScene& scene) {
  Composer c{sprites};
  const int32_t mx = kMachineX;
  const int32_t my = kMachineY;
  const int32_t s = scene.stroke;
  c.draw(mx + kBackX, my + kBackY, SpriteId::Back);
  c.draw(mx + kBaseX, my + kBaseY, SpriteId::Base);
  c.draw(mx + barX(s), my + barY(s), SpriteId::Bar, barWidth(s), barHeight(s));
  c.draw(mx + kTopX, my + kTopY, SpriteId::Top);
  if (scene.jackpot) c.draw(mx + kTopX, my + kTopY, SpriteId::Congratulation);
  c.draw(mx + kGateLeftmostX + scene.gateOffset, my + kGateY, SpriteId::Gate);
  const auto white = [&](int32_t x, int32_t y) { c.frame.at(x, y) = 0xFFFFFF; };
  forEachTextPixel("Zelvora", kCaptionX, kCaptionY, 2, white);
  forEachTextPixel("10", kCreditsX, kCreditsY, 2, white);

  // The reel frame on the current cell (a yellow pen 3 pixels wide on its
  // border lines), then the lit lamps as red discs in their boxes.
  const int32_t l = mx + kReelLeft + kReelCell * scene.reelPos;
  const int32_t t = my + kReelRowTop;
  c.fill(l - 1, t - 1, l + kReelCell + 2, t + 2, 0xFFFF00);
  c.fill(l - 1, t + kReelCell - 1, l + kReelCell + 2, t + kReelCell + 2, 0xFFFF00);
  c.fill(l - 1, t - 1, l + 2, t + kReelCell + 2, 0xFFFF00);
  c.fill(l + kReelCell - 1, t - 1, l + kReelCell + 2, t + kReelCell + 2, 0xFFFF00);
  for (int32_t i = 0; i < scene.lampsLit; ++i) {
    const int32_t r = i / kLampsPerRow;
    const int32_t k = i % kLampsPerRow;
    c.disc(mx + kLampLeft + kLampStep * k, my + kLampTop + kLampStep * r, kLampSize, 0xFF0000);
  }

  // Coins: falling from both chutes, one in the gate's band, some on the deck
  // and on the field, two paid into the tray.
  const int32_t falling[][2] = {{kLeftChuteX, kSpawnY + 6},
                                {kRightChuteX + 4, kSpawnY + 36},
                                {kLeftChuteX - 6, kSpawnY + 90},
                                {kGateLeftmostX + scene.gateOffset + 5, -14}};
  for (const auto& f : falling) c.draw(mx + f[0], my + f[1], SpriteId::FallingCoin);
  for (int32_t i = 0; i < 40; ++i) {
    const int32_t x = kDeckCoinLeft + (i * 53) % kDeckCoinSpread;
    const int32_t y = kDeckBack + (i * 71 + i * i * 13) % (deckEdgeAt(s) - kDeckBack);
    c.draw(mx + x, my + y, SpriteId::LyingCoin);
  }
  for (int32_t i = 0; i < 60; ++i) {
    const int32_t x = kSetupFieldLeft + (i * 29) % kSetupFieldSpread;
    const int32_t y = fieldLineAt(s) + (i * 23) % (kPayoutLine - fieldLineAt(s));
    c.draw(mx + x, my + y, SpriteId::LyingCoin);
  }
  const int32_t bonusX = mx + 120;
  const int32_t bonusY = my + fieldLineAt(s) + 20;
  c.draw(bonusX, bonusY, SpriteId::LyingCoin);
  c.draw(mx + 40, my + kTrayTop + 12, SpriteId::FallingCoin);
  c.draw(mx + 150, my + kTrayTop + 36, SpriteId::FallingCoin);
  c.draw(mx + kMagicianX, my + kFigureY, SpriteId::Magic);
  c.draw(mx + 10, my + kFigureY, SpriteId::Clean);
  c.draw(mx + 170, my + kFigureY, SpriteId::Clean2);
  c.draw(bonusX + kBonusMarkerDx, bonusY + kBonusMarkerDy, SpriteId::Bonus);
  return c.frame;
}
