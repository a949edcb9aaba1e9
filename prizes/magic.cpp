#include "prizes/magic.h"

#include "catalog/geometry.h"
#include "machine/machine_rand.h"

namespace {
// Puts one bonus coin on the field on its frame row, far behind the pusher; the
// next advance shoves it onto the pusher face. Its speed and relations stay.
void placeBonusCoin(MachineState& m, TickOutput& out) {
  for (int32_t j = kBonusFirst; j < kCoinSlots; ++j) {
    if (m.coinState[j] != Free) continue;
    m.coinState[j] = OnField;
    m.coinX[j] = m.machineX + kBonusCoinLeft + machineRand(m) % kBonusCoinSpread;
    m.coinY[j] = kBonusCoinFrameY;
    out.bonusCoinPlaced(j, m.coinX[j]);
    return;
  }
}
}  // namespace

void magicStep(MachineState& m, TickOutput& out) {
  if (m.magicPending != 0) {
    m.magicTimer = kMagicTicks;  // a request during the event restarts it
    m.magicPending = 0;
  }
  if (m.magicTimer <= 0) return;
  m.magicTimer -= 1;
  if (m.magicTimer == 0) out.cue(CueId::Magic);
  out.frame.sprite(SpriteId::Magic, m.machineX + kMagicianX, m.machineY + kFigureY);
  if (m.magicTimer == 0) {
    placeBonusCoin(m, out);
    placeBonusCoin(m, out);
  }
}
