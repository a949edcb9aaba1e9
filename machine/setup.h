// Machine set-up: the anchors of the reel and the lamps, the starting credit,
// and the first 200 coins with their contacts.
#pragma once

#include "machine/engine.h"
#include "machine/machine_rand.h"
#include "machine/machine_state.h"

template <MachineEngine Engine>
void setupMachineWith(MachineState& m) {
  resetMachine(m);
  m.reelPos = 0;
  m.reelRow = 2;
  m.reelCell.top = m.machineY - 66;
  m.reelCell.bottom = m.reelCell.top + 17;
  m.reelCell.left = m.machineX + 40;
  m.reelCell.right = m.reelCell.left + 17;
  m.lampCell.top = m.machineY - 77;
  m.lampCell.bottom = m.lampCell.top + 15;
  m.lampCell.left = m.machineX + 42;
  m.lampCell.right = m.lampCell.left + 15;
  m.credits = 10;
  m.coinState.fill(Free);
  // 100 coins just in front of the pusher face; they drop onto the field in
  // the first tick. The x draw comes before the y draw.
  for (int32_t i = 0; i < 100; ++i) {
    m.coinState[i] = OnPusher;
    m.coinX[i] = m.machineX + 20 + machineRand(m) % 160;
    m.coinY[i] = fieldLine(m) + machineRand(m) % 50;
  }
  // 100 coins on the deck, from its back wall forward.
  for (int32_t i = 100; i < 200; ++i) {
    m.coinState[i] = OnPusher;
    m.coinX[i] = m.machineX + 16 + machineRand(m) % 170;
    m.coinY[i] = deckBack(m) + machineRand(m) % 80;
  }
  Engine::recordContacts(m, OnPusher, 200, 12);
  Engine::recordContacts(m, OnField, 200, 12);
}
