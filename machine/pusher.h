// The pusher: one half-stroke per tick, kStrokePixels forward or back, with the
// pushing of the coins it moves and the contacts recorded after it.
#pragma once

#include <algorithm>

#include "machine/engine.h"
#include "machine/machine_state.h"
#include "machine/pair_rules.h"

// The pusher's loops over every slot choose each coin's new y without a
// branch: the states of neighbouring slots follow no pattern a branch
// predictor could learn, and a select lets the compiler handle several
// slots at once.

// An advance half-stroke: shove the field coins at or behind the pusher face
// onto it, push overlapping field coins apart, carry the deck coins forward.
template <MachineEngine Engine>
void advanceHalf(MachineState& m) {
  m.stroke += 1;
  const int32_t line = fieldLine(m);
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    const int32_t y = m.coinY[i];
    m.coinY[i] = m.coinState[i] == OnField && y <= line ? line : y;
  }
  Engine::resolveOverlaps(m, OnField, true);
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    m.coinY[i] += m.coinState[i] == OnPusher ? kStrokePixels : 0;
  }
  if (m.stroke >= kStrokeMax) m.pusherReturning = 1;
  Engine::recordContacts(m, OnPusher, kCoinSlots, kPusherContactReach);
}

// A return half-stroke: carry the deck coins back, but never behind the deck's
// back wall, then push overlapping deck coins apart.
template <MachineEngine Engine>
void returnHalf(MachineState& m) {
  m.stroke -= 1;
  const int32_t wall = deckBack(m);
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    const int32_t y = m.coinY[i];
    m.coinY[i] = m.coinState[i] == OnPusher ? std::max(y - kStrokePixels, wall) : y;
  }
  Engine::resolveOverlaps(m, OnPusher, false);
  Engine::recordContacts(m, OnField, kCoinSlots, kPusherContactReach);
  if (m.stroke <= kStrokeMin) m.pusherReturning = 0;
}

template <MachineEngine Engine>
void pusherStep(MachineState& m) {
  if (m.pusherReturning == 0) {
    advanceHalf<Engine>(m);
  } else {
    returnHalf<Engine>(m);
  }
}
