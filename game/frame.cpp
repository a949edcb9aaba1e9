#include "game/frame.h"

#include <cstdio>

#include "catalog/geometry.h"
#include "game/game_engine.h"
#include "graphics/game_sprites.h"

namespace {

// The back picture is drawn as its own mask, so every pixel of its box
// becomes the picture's, whatever was there.
constexpr SpriteFiles kBack = spriteFiles(SpriteId::Back);
int32_t backLeft(const MachineState& m) {
  return m.machineX + kBackX;
}
int32_t backTop(const MachineState& m) {
  return m.machineY + kBackY;
}

BackdropSprite backdropSprite(SpriteId id, int32_t x, int32_t y) {
  const SpriteFiles& files = spriteFiles(id);
  return {x, y, id, files.width, files.height};
}

}  // namespace

void GameEngine::clearFrame(const MachineState& m, Canvas& canvas) {
  // Between the clear and the backdrop the tick draws nothing, so the
  // pixels the back picture will cover need no clearing, as long as the
  // picture draws at all. The sprite cache checks the file once per frame:
  // drawBackdrop then finds what this lookup found.
  SpritePair back;
  if (canvas.attached() && lookupSprite(SpriteId::Back, kBack.width, kBack.height, back)) {
    canvas.clearBlackAround(backLeft(m), backTop(m), int64_t{backLeft(m)} + kBack.width,
                            int64_t{backTop(m)} + kBack.height);
  } else {
    canvas.clearBlack();
  }
}

int32_t backdropSprites(const MachineState& m, BackdropSprite (&sprites)[kMaxBackdropSprites]) {
  const int32_t x = m.machineX;
  const int32_t y = m.machineY;
  const int32_t s = m.stroke;
  int32_t count = 0;
  sprites[count++] = backdropSprite(SpriteId::Back, backLeft(m), backTop(m));
  sprites[count++] = backdropSprite(SpriteId::Base, x + kBaseX, y + kBaseY);
  // The bar is the one sprite whose size changes: it is stretched with the stroke.
  sprites[count++] = {x + barX(s), y + barY(s), SpriteId::Bar, barWidth(s), barHeight(s)};
  sprites[count++] = backdropSprite(SpriteId::Top, x + kTopX, y + kTopY);
  if (m.showerCoins > 0) {
    sprites[count++] = backdropSprite(SpriteId::Congratulation, x + kTopX, y + kTopY);
  }
  return count;
}

void drawBackdrop(const MachineState& m, Canvas& canvas) {
  BackdropSprite sprites[kMaxBackdropSprites];
  const int32_t count = backdropSprites(m, sprites);
  for (int32_t n = 0; n < count; ++n) {
    const BackdropSprite& b = sprites[n];
    drawSprite(canvas, b.sprite, b.x, b.y, b.width, b.height);
  }
}

void drawHud(const MachineState& m, Canvas& canvas) {
  canvas.setTextStyle(kCaptionTextHeight, 255, 255, 255);
  canvas.drawText(kCaptionX, kCaptionY, "Zelvora");
  char creditsText[32];
  std::snprintf(creditsText, sizeof creditsText, "%d\x96\x87", static_cast<int>(m.credits));
  canvas.setTextStyle(kCreditsTextHeight, 255, 255, 255);
  canvas.drawText(kCreditsX, kCreditsY, creditsText);
}

void drawBonusMarkers(const MachineState& m, Canvas& canvas) {
  for (int32_t i = kBonusFirst; i < kCoinSlots; ++i) {
    const int32_t state = m.coinState[i];
    if (state == OnPusher || state == OnField || state == PaidOut) {
      drawSprite(canvas, SpriteId::Bonus, m.coinX[i] + kBonusMarkerDx, m.coinY[i] + kBonusMarkerDy);
    }
  }
}
