// The life of every coin, slot by slot: fall, gate catch, landing, drop off
// the deck, payout, and the coin sprites of the frame (a run of coins in the
// tick's frame list) for each coin in play.
#pragma once

#include <cstdint>

#include "catalog/geometry.h"
#include "machine/engine.h"
#include "machine/machine_rand.h"
#include "machine/machine_state.h"
#include "output/tick_output.h"

// True when a coin with top-left (x, y) lies in the gate's window: its top
// edge inside the gate band and its whole width inside the mouth.
bool inGate(const MachineState& m, int32_t x, int32_t y);

// A falling coin entered the gate: it leaves play and sets the reel spinning.
void catchCoin(MachineState& m, int32_t i, TickOutput& out);

// What a coin pays when it passes the payout line.
inline constexpr int32_t kNormalCoinCredits = 1;
inline constexpr int32_t kBonusCoinCredits = 50;
// A payout at the most credits a machine holds leaves it there.
static_assert(kMaxCredits <= INT32_MAX - kBonusCoinCredits);

// A pass catches or pays each coin at most once, with a cue and an event each.
static_assert(kMaxTickCues >= 2 * size_t{kCoinSlots} + 16);
static_assert(kMaxTickEvents >= 3 * size_t{kCoinSlots} + 16);

// Every coin of a pass may go into the frame twice.
static_assert(FrameList::kMaxCoins >= 2 * size_t{kCoinSlots});

// A falling coin accelerates by kFallAcceleration per tick; at or above the drift line it may
// pause and drifts sideways. It is caught by the gate or lands on the deck.
template <class Engine>
void fallingCoinStep(MachineState& m, TickOutput& out, int32_t i) {
  const bool pauses = m.coinY[i] <= driftLine(m) && machineRand(m) % 5 == 0;
  if (!pauses) {
    m.coinVy[i] += kFallAcceleration;
    m.coinY[i] += m.coinVy[i];
  }
  if (m.coinY[i] <= driftLine(m))
    m.coinX[i] += machineRand(m) % (2 * kDriftReach + 1) - kDriftReach;
  if (inGate(m, m.coinX[i], m.coinY[i])) catchCoin(m, i, out);
  out.frame.coin(m.coinX[i], m.coinY[i], false);
  if (m.coinY[i] >= deckBack(m)) m.coinState[i] = OnPusher;
}

template <MachineEngine Engine>
void coinPass(MachineState& m, TickOutput& out) {
  Engine::beginCoinPass(m);
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    if (m.coinState[i] == Free) continue;
    // Each block tests the state the blocks before it left, so a coin can pass
    // through several states in one visit.
    if (m.coinState[i] == Dropping) fallingCoinStep<Engine>(m, out, i);
    if (m.coinState[i] == OnPusher) {
      if (m.coinY[i] < deckEdge(m)) {
        out.frame.coin(m.coinX[i], m.coinY[i], true);
      } else {
        m.coinState[i] = OnField;
        Engine::recordDropContacts(m, i);
      }
    }
    if (m.coinState[i] == OnField) {
      if (m.coinY[i] > payoutLine(m)) {
        const bool bonus = isBonusSlot(i);
        const int32_t paid = bonus ? kBonusCoinCredits : kNormalCoinCredits;
        m.credits = m.credits < kMaxCredits - paid ? m.credits + paid : kMaxCredits;
        m.coinState[i] = PaidOut;
        out.cue(bonus ? CueId::BonusPayout : CueId::Payout);
        out.coinPaid(i, m.coinX[i], bonus ? kBonusCoinCredits : kNormalCoinCredits);
        Engine::clearContacts(m, i);
      } else {
        out.frame.coin(m.coinX[i], m.coinY[i], true);
      }
    }
    if (m.coinState[i] == PaidOut) {
      // The tray row is a random draw, taken whether or not the frame is drawn.
      const int32_t trayRow = machineRand(m) % kTrayRows;
      out.frame.coin(m.coinX[i], payoutLine(m) + trayRow, false);
      m.coinState[i] = Free;
    }
  }
  Engine::endCoinPass(m);
}
