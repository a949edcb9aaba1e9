// The life of every coin, slot by slot: fall, gate catch, landing, drop off
// the deck, payout, and the drawing of each coin in play.
#pragma once

#include <cstdint>

#include "graphics/canvas.h"
#include "machine/engine.h"
#include "machine/machine_rand.h"
#include "machine/machine_state.h"
#include "sound/cue.h"

// True when a coin with top-left (x, y) lies in the gate's window: its top
// edge inside the gate band and its whole width inside the 25-pixel mouth.
bool inGate(const MachineState& m, int32_t x, int32_t y);

// A falling coin entered the gate: it leaves play and sets the reel spinning.
void catchCoin(MachineState& m, int32_t i);

inline void drawFallingCoin(Canvas& canvas, int32_t x, int32_t y) {
  canvas.drawSprite(x, y, "coin.bmp", "coinmask.bmp", kCoinSize, kCoinSize);
}
inline void drawLyingCoin(Canvas& canvas, int32_t x, int32_t y) {
  canvas.drawSprite(x, y, "coin2.bmp", "coin2mask.bmp", kCoinSize, kCoinSize);
}

// A falling coin accelerates by 6 per tick; at or above the drift line it may
// pause and drifts sideways. It is caught by the gate or lands on the deck.
inline void fallingCoinStep(MachineState& m, Canvas& canvas, int32_t i) {
  const bool pauses = m.coinY[i] <= driftLine(m) && machineRand(m) % 5 == 0;
  if (!pauses) {
    m.coinVy[i] += 6;
    m.coinY[i] += m.coinVy[i];
  }
  if (m.coinY[i] <= driftLine(m)) m.coinX[i] += machineRand(m) % 21 - 10;
  if (inGate(m, m.coinX[i], m.coinY[i])) catchCoin(m, i);
  drawFallingCoin(canvas, m.coinX[i], m.coinY[i]);
  if (m.coinY[i] >= deckBack(m)) m.coinState[i] = OnPusher;
}

template <MachineEngine Engine>
void coinPass(MachineState& m, Canvas& canvas) {
  Engine::beginCoinPass(m);
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    if (m.coinState[i] == Free) continue;
    // Each block tests the state the blocks before it left, so a coin can pass
    // through several states in one visit.
    if (m.coinState[i] == Dropping) fallingCoinStep(m, canvas, i);
    if (m.coinState[i] == OnPusher) {
      if (m.coinY[i] < deckEdge(m)) {
        drawLyingCoin(canvas, m.coinX[i], m.coinY[i]);
      } else {
        m.coinState[i] = OnField;
        Engine::recordDropContacts(m, i);
      }
    }
    if (m.coinState[i] == OnField) {
      if (m.coinY[i] > payoutLine(m)) {
        const bool bonus = isBonusSlot(i);
        m.credits += bonus ? 50 : 1;
        m.coinState[i] = PaidOut;
        playCue(bonus ? "coin2.wav" : "coin.wav");
        Engine::clearContacts(m, i);
      } else {
        drawLyingCoin(canvas, m.coinX[i], m.coinY[i]);
      }
    }
    if (m.coinState[i] == PaidOut) {
      drawFallingCoin(canvas, m.coinX[i], payoutLine(m) + machineRand(m) % 40);
      m.coinState[i] = Free;
    }
  }
  Engine::endCoinPass();
}
