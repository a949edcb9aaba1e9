#include "prizes/lamps.h"

#include "sound/cue.h"

bool lampStep(MachineState& m) {
  m.lampCount += 1;
  if (m.lampCount <= 7) return false;
  m.lampCount = 0;
  if (m.lampRow < 1) {
    m.lampRow += 1;
    return false;
  }
  m.showerCoins = 300;
  m.lampRow = 0;
  playCue("goal.wav");
  return true;
}

namespace {
void drawLamp(const MachineState& m, Canvas& canvas, int32_t i, int32_t row) {
  canvas.drawEllipse(m.lampCell.left + 19 * i, m.lampCell.top + 19 * row,
                     m.lampCell.right + 19 * i, m.lampCell.bottom + 19 * row);
}
}  // namespace

void drawLamps(const MachineState& m, Canvas& canvas) {
  if (m.lampRow < 1) {
    for (int32_t i = 0; i < m.lampCount; ++i) drawLamp(m, canvas, i, 0);
    return;
  }
  // The second row shows one lamp fewer than its count: its eighth step is the goal.
  for (int32_t i = 0; i < 7; ++i) drawLamp(m, canvas, i, 0);
  for (int32_t i = 0; i < m.lampCount - 1; ++i) drawLamp(m, canvas, i, 1);
}
