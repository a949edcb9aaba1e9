// The working space of the fast engine's passes (machine/fast_engine.cpp).
// It is not part of the game's state: the state hash, snapshots and machine
// comparisons leave it out. Every machine owns one of its own on the heap,
// through its FastEngineWork handle (machine/fast_engine_work.h), so the
// machine record holds what a snapshot holds and two machines in one
// process never share a space. Its arrays are filled by each pass before they
// are read, so they are left uninitialised rather than cleared whenever a
// space is made. Only the record passes' notes of settled coins outlive a
// pass; a copy takes them over, since they hold for the copy's coins and
// relations too.
//
// The notes go with their machine's copies: they describe this machine's
// coins and relations, and a copied table keeps its epoch, so notes that
// stayed behind when a machine was put back to a copy of itself taken
// earlier (a benchmark's prepared machine, a game rewound to a kept copy)
// would still pass their check and leave out pairs to relate. Copying a
// machine copies its notes into the target's space, so every copy carries
// the notes that belong to its coins.
#pragma once

#include <array>
#include <cstdint>

#include "machine/contact_table.h"
#include "machine/pair_rules.h"
#include "machine/settled_contacts.h"

struct FastEngineScratch {
  static constexpr int32_t kSlots = ContactTable::kSlots;
  // The widest x or y range, in pixels, that the window index covers.
  static constexpr int32_t kMaxLines = 1024;
  // Buckets of the coin pass's field coins by place: columns of 4 pixels
  // and bands of 16 rows, taken modulo the counts; more of each than the 4
  // or 5 columns and 2 or 3 bands one drop reads.
  static constexpr int32_t kDropColumnShift = 2, kDropColumns = 64;
  static constexpr int32_t kDropBandShift = 4, kDropBands = 32;
  static constexpr int32_t kDropBuckets = kDropColumns * kDropBands;
  using SlotBits = std::array<uint64_t, ContactTable::kWords>;

  // Copying takes over the notes of settled coins, nothing else: the copy
  // has no coin pass open.
  FastEngineScratch() = default;
  FastEngineScratch(const FastEngineScratch& other) : settledNotes(other.settledNotes) {}
  FastEngineScratch& operator=(const FastEngineScratch& other) {
    settledNotes = other.settledNotes;
    coinPassOpen = false;
    return *this;
  }

  // The note of the last record pass of the deck's coins (0) and of the
  // field's (1); passes of other states take none.
  std::array<SettledContacts, 2> settledNotes;

  // One pair pass: the slots in its state, ascending, and the bounds of
  // their positions.
  std::array<int32_t, kSlots> coins;
  int32_t coinCount = 0;
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  // The words of a slot bit row that hold the pass's coins: firstWord up to
  // endWord (excluded). No pass reads a word of a bit row outside them.
  int32_t firstWord = 0, endWord = 0;
  // A record pass's window rows: nearX[c], the coins whose x lies within
  // the pass's reach of minX + c; nearY[r] likewise for y. Only the pass's
  // words are written.
  std::array<SlotBits, kMaxLines> nearX;
  std::array<SlotBits, kMaxLines> nearY;
  // The overlap pass's x lists: the coins whose x lies within the pass's
  // reach of minX + c, ascending, are nearXCoins[lineStart[c]] up to
  // nearXCoins[lineStart[c + 1]] (excluded); lineCursor[c] is how far the
  // pass has got in that list.
  std::array<int32_t, kMaxLines + 1> lineStart;
  std::array<int32_t, kMaxLines> lineCursor;
  std::array<int32_t, (2 * kOverlapReachX + 1) * kSlots> nearXCoins;

  // A record pass around the unsettled coins only: those coins, and the
  // pass's coins sorted into square cells one reach plus one wide, so the
  // coins within reach of a coin lie in its cell or the eight around it.
  static constexpr int32_t kMaxCells = 16384;
  struct CellCoin {
    int32_t slot, x, y;
  };
  std::array<int32_t, kSlots> unsettled;
  int32_t unsettledCount = 0;
  std::array<int32_t, kMaxLines> cellColumn;  // per column: its cell's column
  std::array<int32_t, kMaxLines> cellRow;     // per row: its cell row's first cell
  std::array<int32_t, kMaxCells + 1> cellStart;
  std::array<CellCoin, kSlots> cellCoins;
  // A drop outside a coin pass: the slots within reach of the dropped coin in x.
  std::array<uint8_t, kSlots> dropCandidate;

  // The field coins of the coin pass in progress (while coinPassOpen), a
  // linked list per bucket through dropNext, made at the pass's first drop
  // (dropIndexMade).
  bool coinPassOpen = false;
  bool dropIndexMade = false;
  std::array<int32_t, kDropBuckets> dropHead;
  std::array<int32_t, kSlots> dropNext;
  std::array<uint8_t, kSlots> dropIndexed;
  std::array<int32_t, kSlots> dropField;  // the field coins when the index is made
};
