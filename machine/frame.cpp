#include "machine/frame.h"

#include <cstdio>

void drawBackdrop(const MachineState& m, Canvas& canvas) {
  const int32_t x = m.machineX;
  const int32_t y = m.machineY;
  const int32_t s = m.stroke;
  canvas.drawSprite(x + 1, y - 130, "back.bmp", "back.bmp", 215, 368);
  canvas.drawSprite(x, y, "base.bmp", "basemask.bmp", 217, 240);
  // The bar widens by 2 and grows by 4 per stroke step, so its front edge runs
  // 5 pixels in front of the pusher face.
  canvas.drawSprite(x + 14 - s, y + 4 * s + 20, "bar.bmp", "barmask.bmp", 2 * s + 189,
                    4 * s + 103);
  canvas.drawSprite(x + 26, y - 130, "top.bmp", "top.bmp", 165, 162);
  if (m.showerCoins > 0) {
    canvas.drawSprite(x + 26, y - 130, "congratulation.bmp", "congratulation.bmp", 165, 162);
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
