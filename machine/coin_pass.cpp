#include "machine/coin_pass.h"

bool inGate(const MachineState& m, int32_t x, int32_t y) {
  const int32_t mouthLeft = m.machineX + m.gateOffset + 26;
  return y > m.machineY - 25 && y < m.machineY + 15 && x >= mouthLeft &&
         x + kCoinSize <= mouthLeft + 25;
}

void catchCoin(MachineState& m, int32_t i) {
  m.coinState[i] = Free;  // not paid, not counted; position and relations stay
  playCue("in.wav");
  m.reelSpinning = 1;
}
