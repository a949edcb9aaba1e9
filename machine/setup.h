// Machine set-up: the anchors of the reel and the lamps, the starting credit,
// and the first coins with their contacts.
#pragma once

#include "catalog/geometry.h"
#include "machine/engine.h"
#include "machine/machine_rand.h"
#include "machine/machine_state.h"

inline constexpr int32_t kStartCredits = 10;
// The set-up relates coins lying up to this far apart in x and in y.
inline constexpr int32_t kSetupContactReach = 12;

// The reel's row in play and the boxes of reel cell (0, 0) and lamp 0, from
// the machine's origin.
inline void placeReelAndLamps(MachineState& m) {
  m.reelRow = kReelRowInPlay;
  m.reelCell.top = m.machineY + kReelTop;
  m.reelCell.bottom = m.reelCell.top + kReelCell;
  m.reelCell.left = m.machineX + kReelLeft;
  m.reelCell.right = m.reelCell.left + kReelCell;
  m.lampCell.top = m.machineY + kLampTop;
  m.lampCell.bottom = m.lampCell.top + kLampSize;
  m.lampCell.left = m.machineX + kLampLeft;
  m.lampCell.right = m.lampCell.left + kLampSize;
}

template <MachineEngine Engine>
void setupMachineWith(MachineState& m) {
  resetMachine(m);
  m.reelPos = 0;
  placeReelAndLamps(m);
  m.credits = kStartCredits;
  m.coinState.fill(Free);
  // Coins just in front of the pusher face; they drop onto the field in the
  // first tick. The x draw comes before the y draw.
  for (int32_t i = 0; i < kSetupFieldCoins; ++i) {
    m.coinState[i] = OnPusher;
    m.coinX[i] = m.machineX + kSetupFieldLeft + machineRand(m) % kSetupFieldSpread;
    m.coinY[i] = fieldLine(m) + machineRand(m) % kSetupFieldDepth;
  }
  // Coins on the deck, from its back wall forward.
  for (int32_t i = kSetupFieldCoins; i < kSetupCoins; ++i) {
    m.coinState[i] = OnPusher;
    m.coinX[i] = m.machineX + kDeckCoinLeft + machineRand(m) % kDeckCoinSpread;
    m.coinY[i] = deckBack(m) + machineRand(m) % kSetupDeckDepth;
  }
  Engine::recordContacts(m, OnPusher, kSetupCoins, kSetupContactReach);
  Engine::recordContacts(m, OnField, kSetupCoins, kSetupContactReach);
}
