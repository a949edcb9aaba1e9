// The whole game state: one record, no operations. The procedures of machine/
// and prizes/ read and write its fields directly, in the orders of their steps.
//
// machine/ is the coin machine: this state and its coin pool, the contact
// relations, the set-up, the pusher, the coin pass, insertion and the shower,
// the state hash and trace line, and the fast pair-pass engine. It sits below
// game/ (which orders the steps of a tick) beside prizes/, puts its frame's
// coins, its cues and its events into the tick's output (output/) and takes
// its numbers from catalog/. It draws nothing.
#pragma once

#include <array>
#include <cstdint>

#include "catalog/geometry.h"
#include "catalog/rect.h"
#include "machine/contact_table.h"
#include "machine/fast_engine_work.h"

// State of a coin slot.
enum CoinState : int32_t {
  Free = 0,      // not in play
  Dropping = 1,  // falling from a chute or the shower toward the deck
  OnPusher = 2,  // lying on the pusher deck, moving with it
  OnField = 3,   // lying on the fixed field in front of the pusher
  PaidOut = 4,   // passed the payout line; drawn once in the tray, then Free
};

inline constexpr int32_t kCoinSlots = 5000;
inline constexpr int32_t kBonusFirst = 4900;  // slots 4900..4999 hold bonus coins
static_assert(ContactTable::kSlots == kCoinSlots,
              "the contact table has a row for every coin slot");

// The most credits a machine holds: payouts stop adding there, so no run,
// however long, takes the counter past what an int32_t holds, and a
// snapshot holds at most this many. No real play comes near it.
inline constexpr int32_t kMaxCredits = 999'999'999;

struct MachineState {
  // Defined out of line, so a process-wide machine lies in zero-filled storage
  // and is set up at start-up, instead of being stored whole, 6 MB of it, in
  // the executable's initialised data.
  MachineState();

  // Machine origin in canvas pixels; every line of the machine is relative to it.
  int32_t machineX = kMachineX;
  int32_t machineY = kMachineY;

  // The coin pool: (coinX, coinY) is a coin's top-left corner. A Free slot
  // keeps the last values of its former coin.
  std::array<int32_t, kCoinSlots> coinX{};
  std::array<int32_t, kCoinSlots> coinY{};
  std::array<int32_t, kCoinSlots> coinVy{};
  std::array<int32_t, kCoinSlots> coinState{};

  // Pair relations between slots, see contact_table.h.
  ContactTable contact;

  int32_t stroke = kStrokeStart;  // pusher stroke counter, kStrokeMin..kStrokeMax
  int32_t pusherReturning = 0;
  int32_t credits = 0;     // 0..kMaxCredits
  int32_t gateOffset = 0;  // multiple of 12 in 0..144
  int32_t gateReturning = 0;
  int32_t reelSpinning = 0;
  int32_t reelPos = 0;  // 0..7
  int32_t reelRow = 0;
  CanvasRect reelCell{};  // reel cell (0, 0)
  CanvasRect lampCell{};  // lamp 0 of lamp row 0
  int32_t lampCount = 2;
  int32_t lampRow = 0;
  int32_t showerCoins = 0;
  int32_t magicPending = 0;
  int32_t magicTimer = 0;
  int32_t cleanPending = 0;
  int32_t cleanTimer = 0;

  uint32_t machineRand = 1;  // state of the one random source

  // The fast engine's working space, on the heap; not part of the game's
  // state. A copy of the machine gets its own (fast_engine_work.h).
  FastEngineWork engineWork;
};

// Puts a machine back to its start values, where it lies: every slot Free at
// position 0, no relations, every field as at program start. The record is
// megabytes, so it is rebuilt in place rather than replaced by a fresh copy;
// the engine's working space stays, with its notes forgotten.
void resetMachine(MachineState& m);

// The named lines of the machine. The ones that depend on `stroke` move 8
// pixels per pusher step.
inline int32_t leftChuteX(const MachineState& m) {
  return m.machineX + kLeftChuteX;
}
inline int32_t rightChuteX(const MachineState& m) {
  return m.machineX + kRightChuteX;
}
inline int32_t spawnY(const MachineState& m) {
  return m.machineY + kSpawnY;
}
inline int32_t driftLine(const MachineState& m) {
  return m.machineY + kDriftLineY;
}
inline int32_t deckBack(const MachineState& m) {
  return m.machineY + kDeckBack;
}
inline int32_t deckEdge(const MachineState& m) {
  return m.machineY + deckEdgeAt(m.stroke);
}
inline int32_t fieldLine(const MachineState& m) {
  return m.machineY + fieldLineAt(m.stroke);
}
inline int32_t payoutLine(const MachineState& m) {
  return m.machineY + kPayoutLine;
}

inline bool isBonusSlot(int32_t slot) {
  return slot >= kBonusFirst;
}
