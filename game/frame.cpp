#include "game/frame.h"

#include <cstdio>

#include "catalog/geometry.h"

namespace {

BackdropSprite backdropSprite(SpriteId id, int32_t x, int32_t y) {
  const SpriteFiles& files = spriteFiles(id);
  return {x, y, id, files.width, files.height};
}

}  // namespace

int32_t backdropSprites(const MachineState& m, BackdropSprite (&sprites)[kMaxBackdropSprites]) {
  const int32_t x = m.machineX;
  const int32_t y = m.machineY;
  const int32_t s = m.stroke;
  int32_t count = 0;
  sprites[count++] = backdropSprite(SpriteId::Back, x + kBackX, y + kBackY);
  sprites[count++] = backdropSprite(SpriteId::Base, x + kBaseX, y + kBaseY);
  // The bar is the one sprite whose size changes: it is stretched with the stroke.
  sprites[count++] = {x + barX(s), y + barY(s), SpriteId::Bar, barWidth(s), barHeight(s)};
  sprites[count++] = backdropSprite(SpriteId::Top, x + kTopX, y + kTopY);
  if (m.showerCoins > 0) {
    sprites[count++] = backdropSprite(SpriteId::Congratulation, x + kTopX, y + kTopY);
  }
  return count;
}

void drawBackdrop(const MachineState& m, FrameList& frame) {
  if (!frame.drawing) return;
  BackdropSprite sprites[kMaxBackdropSprites];
  const int32_t count = backdropSprites(m, sprites);
  frame.backdrop({sprites, static_cast<size_t>(count)});
}

void drawHud(const MachineState& m, FrameList& frame) {
  if (!frame.drawing) return;
  frame.textStyle(kCaptionTextHeight, 255, 255, 255);
  frame.text(kCaptionX, kCaptionY, "Zelvora");
  char creditsText[32];
  std::snprintf(creditsText, sizeof creditsText, "%d\x96\x87", static_cast<int>(m.credits));
  frame.textStyle(kCreditsTextHeight, 255, 255, 255);
  frame.text(kCreditsX, kCreditsY, creditsText);
}

void drawBonusMarkers(const MachineState& m, FrameList& frame) {
  if (!frame.drawing) return;
  for (int32_t i = kBonusFirst; i < kCoinSlots; ++i) {
    const int32_t state = m.coinState[i];
    if (state == OnPusher || state == OnField || state == PaidOut) {
      frame.sprite(SpriteId::Bonus, m.coinX[i] + kBonusMarkerDx, m.coinY[i] + kBonusMarkerDy);
    }
  }
}
