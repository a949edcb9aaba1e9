#include "game/frame.h"

#include <cstdio>

#include "game/game_engine.h"
#include "graphics/sprite_cache.h"

namespace {

// The back picture: drawn as its own mask, so every pixel of its box
// becomes the picture's, whatever was there.
constexpr const char* kBackFile = "back.bmp";
constexpr int32_t kBackWidth = 215;
constexpr int32_t kBackHeight = 368;
int32_t backLeft(const MachineState& m) {
  return m.machineX + 1;
}
int32_t backTop(const MachineState& m) {
  return m.machineY - 130;
}

}  // namespace

void GameEngine::clearFrame(const MachineState& m, Canvas& canvas) {
  // Between the clear and the backdrop the tick draws nothing, so the
  // pixels the back picture will cover need no clearing, as long as the
  // picture draws at all. The sprite cache checks the file once per frame:
  // drawBackdrop then finds what this lookup found.
  SpritePair back;
  if (canvas.attached() && lookupSpritePair(kBackFile, kBackFile, kBackWidth, kBackHeight, back)) {
    canvas.clearBlackAround(backLeft(m), backTop(m), int64_t{backLeft(m)} + kBackWidth,
                            int64_t{backTop(m)} + kBackHeight);
  } else {
    canvas.clearBlack();
  }
}

int32_t backdropSprites(const MachineState& m, BackdropSprite (&sprites)[kMaxBackdropSprites]) {
  const int32_t x = m.machineX;
  const int32_t y = m.machineY;
  const int32_t s = m.stroke;
  int32_t count = 0;
  sprites[count++] = {backLeft(m), backTop(m), kBackFile, kBackFile, kBackWidth, kBackHeight};
  sprites[count++] = {x, y, "base.bmp", "basemask.bmp", 217, 240};
  // The bar widens by 2 and grows by 4 per stroke step, so its front edge runs
  // 5 pixels in front of the pusher face.
  sprites[count++] = {x + 14 - s,    y + 4 * s + 20, "bar.bmp",
                      "barmask.bmp", 2 * s + 189,    4 * s + 103};
  sprites[count++] = {x + 26, y - 130, "top.bmp", "top.bmp", 165, 162};
  if (m.showerCoins > 0) {
    sprites[count++] = {x + 26, y - 130, "congratulation.bmp", "congratulation.bmp", 165, 162};
  }
  return count;
}

void drawBackdrop(const MachineState& m, Canvas& canvas) {
  BackdropSprite sprites[kMaxBackdropSprites];
  const int32_t count = backdropSprites(m, sprites);
  for (int32_t n = 0; n < count; ++n) {
    const BackdropSprite& b = sprites[n];
    canvas.drawSprite(b.x, b.y, b.image, b.mask, b.width, b.height);
  }
}

void drawHud(const MachineState& m, Canvas& canvas) {
  canvas.setTextStyle(14, 255, 255, 255);
  canvas.drawText(5, 10, "Zelvora");
  char creditsText[32];
  std::snprintf(creditsText, sizeof creditsText, "%d\x96\x87", static_cast<int>(m.credits));
  canvas.setTextStyle(16, 255, 255, 255);
  canvas.drawText(5, 50, creditsText);
}

void drawBonusMarkers(const MachineState& m, Canvas& canvas) {
  for (int32_t i = kBonusFirst; i < kCoinSlots; ++i) {
    const int32_t state = m.coinState[i];
    if (state == OnPusher || state == OnField || state == PaidOut) {
      canvas.drawSprite(m.coinX[i] - 3, m.coinY[i] - 24, "bonus.bmp", "bonusmask.bmp", 22, 39);
    }
  }
}
