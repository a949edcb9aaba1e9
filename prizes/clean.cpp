#include "prizes/clean.h"

#include "catalog/geometry.h"
#include "machine/machine_rand.h"

void cleanStep(MachineState& m, TickOutput& out) {
  if (m.cleanPending != 0) {
    m.cleanTimer = kCleanTimerStart;  // a request during the event restarts it
    m.cleanPending = 0;
  }
  if (m.cleanTimer <= 0) return;
  m.cleanTimer -= kCleanTimerStep;
  const int32_t v = m.cleanTimer;
  if (v % kCleanCueSilentEvery != 0) out.cue(CueId::Sweep);
  // The two steps of the walk alternate, starting and ending with the first.
  const bool firstStep = v % (2 * kCleanTimerStep) == 0;
  out.frame.sprite(firstStep ? SpriteId::Clean : SpriteId::Clean2,
                   m.machineX + (kSweeperAtOriginTimer - v) * kSweeperStride,
                   m.machineY + kFigureY);
  if (v <= kSweepEndTimer || v >= kSweeperAtOriginTimer) return;
  // Swept coins only leave play: no credit, no cue, position and relations kept.
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    if (m.coinState[i] == OnField && machineRand(m) % 5 == 0) m.coinState[i] = Free;
  }
}
