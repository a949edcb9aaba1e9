#include "prizes/lamps.h"

#include "catalog/geometry.h"

bool lampStep(MachineState& m, TickOutput& out) {
  m.lampCount += 1;
  if (m.lampCount <= kLampsPerRow) return false;
  m.lampCount = 0;
  if (m.lampRow < kLampRows - 1) {
    m.lampRow += 1;
    return false;
  }
  m.showerCoins = kJackpotCoins;
  m.lampRow = 0;
  out.cue(CueId::Goal);
  out.goalReached();
  return true;
}

namespace {
void drawLamp(const MachineState& m, FrameList& frame, int32_t i, int32_t row) {
  frame.ellipse(m.lampCell.left + kLampStep * i, m.lampCell.top + kLampStep * row,
                m.lampCell.right + kLampStep * i, m.lampCell.bottom + kLampStep * row);
}
}  // namespace

void drawLamps(const MachineState& m, FrameList& frame) {
  if (m.lampRow < 1) {
    for (int32_t i = 0; i < m.lampCount; ++i) drawLamp(m, frame, i, 0);
    return;
  }
  // The second row shows one lamp fewer than its count: its eighth step is the goal.
  for (int32_t i = 0; i < kLampsPerRow; ++i) drawLamp(m, frame, i, 0);
  for (int32_t i = 0; i < m.lampCount - 1; ++i) drawLamp(m, frame, i, 1);
}
