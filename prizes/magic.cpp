#include "prizes/magic.h"

#include "machine/machine_rand.h"
#include "sound/cue.h"

namespace {
// Puts one bonus coin on the field at canvas row 1, far behind the pusher; the
// next advance shoves it onto the pusher face. Its speed and relations stay.
void placeBonusCoin(MachineState& m) {
  for (int32_t j = kBonusFirst; j < kCoinSlots; ++j) {
    if (m.coinState[j] != Free) continue;
    m.coinState[j] = OnField;
    m.coinX[j] = m.machineX + 7 + machineRand(m) % 180;
    m.coinY[j] = 1;
    return;
  }
}
}  // namespace

void magicStep(MachineState& m, Canvas& canvas) {
  if (m.magicPending != 0) {
    m.magicTimer = 10;  // a request during the event restarts it
    m.magicPending = 0;
  }
  if (m.magicTimer <= 0) return;
  m.magicTimer -= 1;
  if (m.magicTimer == 0) playCue("magic.wav");
  canvas.drawSprite(m.machineX + 90, m.machineY + 90, "magic.bmp", "magicmask.bmp", 46, 84);
  if (m.magicTimer == 0) {
    placeBonusCoin(m);
    placeBonusCoin(m);
  }
}
