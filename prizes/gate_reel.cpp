#include "prizes/gate_reel.h"

#include "catalog/geometry.h"
#include "machine/machine_rand.h"
#include "prizes/lamps.h"

void gateStep(MachineState& m) {
  if (m.gateReturning == 0) {
    m.gateOffset += kGateStep;
    if (m.gateOffset >= kGateTurnOffset) m.gateReturning = 1;
  } else {
    m.gateOffset -= kGateStep;
    if (m.gateOffset <= 0) m.gateReturning = 0;
  }
}

void drawGate(const MachineState& m, FrameList& frame) {
  frame.sprite(SpriteId::Gate, m.machineX + m.gateOffset + kGateLeftmostX, m.machineY + kGateY);
}

void reelStep(MachineState& m, TickOutput& out) {
  if (m.reelSpinning == 0) return;
  out.cue(CueId::ReelSpin);
  m.reelPos = m.reelPos < kReelCells - 1 ? m.reelPos + 1 : 0;
  if (machineRand(m) % 20 != 0) return;
  out.cue(CueId::ReelStop);
  m.reelSpinning = 0;
  reelPrize(m, m.reelPos, out);
}

void reelPrize(MachineState& m, int32_t pos, TickOutput& out) {
  switch (pos) {
    case 0:
    case 5:
    case 7:
      out.prizeStarted(Prize::Shower, pos);
      m.showerCoins = kReelShowerCoins;
      break;
    case 1:
      out.prizeStarted(Prize::TwoLamps, pos);
      if (!lampStep(m, out)) lampStep(m, out);
      break;
    case 2:
      out.prizeStarted(Prize::Magic, pos);
      m.magicPending = 1;
      break;
    case 3:
      out.prizeStarted(Prize::Clean, pos);
      m.cleanPending = 1;
      break;
    case 4:
    case 6:
      out.prizeStarted(Prize::Lamp, pos);
      lampStep(m, out);
      break;
    default:
      break;
  }
}

void drawReelFrame(const MachineState& m, FrameList& frame) {
  const int32_t left = m.reelCell.left + kReelCell * m.reelPos;
  const int32_t right = m.reelCell.right + kReelCell * m.reelPos;
  const int32_t top = m.reelCell.top + kReelCell * m.reelRow;
  const int32_t bottom = m.reelCell.bottom + kReelCell * m.reelRow;
  frame.line(left, top, right, top);
  frame.line(right, top, right, bottom);
  frame.line(right, bottom, left, bottom);
  frame.line(left, bottom, left, top);
}
