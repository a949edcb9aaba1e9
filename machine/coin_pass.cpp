/*
 * Tests whether a coin fits the gate's mouth, and frees the slot of a caught one.
 */
#include "machine/coin_pass.h"

bool inGate(const MachineState& m, int32_t x, int32_t y) {
  const int32_t mouthLeft = m.machineX + m.gateOffset + kGateLeftmostX;
  // The band's edges are excluded, the mouth's included.
  return y > m.machineY + kGateBandTop && y < m.machineY + kGateBandBottom && x >= mouthLeft &&
         x + kCoinSize <= mouthLeft + kGateMouthWidth;
}

void catchCoin(MachineState& m, int32_t i) {
  m.coinState[i] = Free;  // not paid, not counted; position and relations stay
  playCue(CueId::GateCatch);
  m.reelSpinning = 1;
}
