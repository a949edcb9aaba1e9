// What a record pass leaves settled, so the next one of the same state need
// only look around the coins that changed since.
//
// A pass recording the contacts of one state relates every pair of that
// state's coins lying within reach of each other. Right after it, each of
// those coins is related to every coin of the state within reach: the coin
// is settled. Until the next pass of the state, a settled coin stays so as
// long as it and the coins around it keep their places relative to each
// other and no relation is removed. So the next pass finds every pair it
// would relate among the pairs with at least one member that
//
// - was not in the state (or not in the pass's slots) at the last pass, or
// - has another x, or another y than its last y plus the one offset most of
//   the state's coins moved by (the deck rides 8 pixels per half-stroke), or
// - had its relations cleared since (clearContacts marks it),
//
// provided the table's epoch is the one the note was taken under (no other
// relation has gone) and the pass has the same slot count and reach. Coins
// settled under one offset are still within reach of exactly the settled
// coins they were within reach of, and related to them.
//
// The note is working space, not game state: it is copied with its machine
// (it describes the copy's coins and relations as well as the original's)
// and checked against the machine's actual coins and epoch before use.
#pragma once

#include <array>
#include <cstdint>

#include "machine/contact_table.h"

struct SettledContacts {
  static constexpr int32_t kSlots = ContactTable::kSlots;
  // The farthest the state's coins may have moved together, in y, for the
  // note to still count: a few half-strokes of the deck.
  static constexpr int32_t kMaxOffset = 32;

  // The table's epoch when the note was taken; 0: no note.
  uint64_t epoch = 0;
  int32_t slotCount = 0;
  int32_t reach = -1;
  // Per slot below slotCount: in the state at the last pass, and its place then.
  std::array<uint8_t, kSlots> settled;
  std::array<int32_t, kSlots> x;
  std::array<int32_t, kSlots> y;
};

// Whether `note` was taken for a pass of this slot count and reach under the
// table's current epoch.
bool settledNoteHolds(const SettledContacts& note, const ContactTable& table, int32_t slotCount,
                      int32_t reach);

// Of coins[0 .. count-1] (ascending slots in the pass's state, each below the
// note's slot count, at x[slot], y[slot]), writes the ones not settled under
// the note to `unsettled` and returns how many. The note must hold.
int32_t unsettledCoins(const SettledContacts& note, const int32_t* coins, int32_t count,
                       const int32_t* x, const int32_t* y, int32_t* unsettled);

// Takes the note after a complete pass over slots 0 .. slotCount-1 of `state`.
void takeSettledNote(SettledContacts& note, const ContactTable& table, int32_t slotCount,
                     int32_t reach, int32_t state, const int32_t* states, const int32_t* x,
                     const int32_t* y);

// Slot t's relations were all cleared (epochBefore: the table's epoch just
// before): a note that held then holds on with t no longer settled.
void forgetSettledSlot(SettledContacts& note, const ContactTable& table, uint64_t epochBefore,
                       int32_t t);
