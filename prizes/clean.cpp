#include "prizes/clean.h"

#include "machine/machine_rand.h"
#include "sound/cue.h"

void cleanStep(MachineState& m, Canvas& canvas) {
  if (m.cleanPending != 0) {
    m.cleanTimer = 46;  // a request during the event restarts it
    m.cleanPending = 0;
  }
  if (m.cleanTimer <= 0) return;
  m.cleanTimer -= 2;
  const int32_t v = m.cleanTimer;
  if (v % 10 != 0) playCue("cl.wav");
  // The two steps of the walk alternate, starting and ending with "clean.bmp".
  const bool firstStep = v % 4 == 0;
  canvas.drawSprite(m.machineX + (35 - v) * 10, m.machineY + 90,
                    firstStep ? "clean.bmp" : "clean2.bmp",
                    firstStep ? "cleanmask.bmp" : "clean2mask.bmp", 46, 84);
  if (v <= 10 || v >= 35) return;
  // Swept coins only leave play: no credit, no cue, position and relations kept.
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    if (m.coinState[i] == OnField && machineRand(m) % 5 == 0) m.coinState[i] = Free;
  }
}
