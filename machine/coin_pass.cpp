/*
 * Tests a coin against a gate mouth placed by gateOffset; a catch frees its slot, reports it and
 * flags the reel.
 */
#include "machine/coin_pass.h"

bool inGate(const MachineState& m, int32_t x, int32_t y) {
  const int32_t mouthLeft = m.machineX + m.gateOffset + kGateLeftmostX;
  // The band's edges are excluded but the mouth's are included, so a coin flush with either side
  // still fits.
  return y > m.machineY + kGateBandTop && y < m.machineY + kGateBandBottom && x >= mouthLeft &&
         x + kCoinSize <= mouthLeft + kGateMouthWidth;
}

void catchCoin(MachineState& m, int32_t i, TickOutput& out) {
  m.coinState[i] = Free;  // not paid, not counted; position and relations stay
  out.cue(CueId::GateCatch);
  out.gateCatch(i, m.coinX[i]);
  m.reelSpinning = 1;
}
