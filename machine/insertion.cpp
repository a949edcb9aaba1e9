#include "machine/insertion.h"

#include "catalog/geometry.h"
#include "machine/machine_rand.h"

int32_t findFreeNormalSlot(const MachineState& m) {
  for (int32_t t = 0; t < kBonusFirst; ++t) {
    if (m.coinState[t] == Free) return t;
  }
  return -1;
}

void spawnFallingCoin(MachineState& m, int32_t t, int32_t x) {
  m.coinX[t] = x;
  m.coinY[t] = spawnY(m);
  m.coinVy[t] = 0;
  m.coinState[t] = Dropping;
}

namespace {
// Drops the coin of `key`: the slot it went into, or -1 when the key dropped
// none.
int32_t dropFromChute(MachineState& m, int32_t key) {
  int32_t chuteX = 0;
  if (key == kVkRight) {
    chuteX = rightChuteX(m);
  } else if (key == kVkLeft) {
    chuteX = leftChuteX(m);
  } else {
    return -1;
  }
  if (m.credits <= 0) return -1;
  // With every normal slot in play the coin could not appear, so the key
  // changes nothing rather than taking a credit for it.
  const int32_t t = findFreeNormalSlot(m);
  if (t < 0) return -1;
  m.credits -= 1;
  spawnFallingCoin(m, t, chuteX);
  return t;
}
}  // namespace

int32_t dropCoin(MachineState& m, int32_t key, TickOutput& coming) {
  const int32_t t = dropFromChute(m, key);
  if (t >= 0) {
    coming.openRecord();
    coming.coinPlaced(t, key == kVkLeft ? Chute::Left : Chute::Right, m.coinX[t]);
  }
  return 0;
}

void showerStep(MachineState& m, TickOutput& out) {
  if (m.showerCoins <= 0) return;
  m.showerCoins -= kShowerCoinsPerTick;
  for (int32_t n = 0; n < kShowerCoinsPerTick; ++n) {
    const int32_t t = findFreeNormalSlot(m);
    if (t < 0) return;  // the rest of this tick's coins are lost, without a draw
    spawnFallingCoin(m, t, leftChuteX(m) + machineRand(m) % kShowerSpread);
    out.coinPlaced(t, Chute::Shower, m.coinX[t]);
  }
}
