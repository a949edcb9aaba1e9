#include "machine/settled_contacts.h"

#include <cstddef>

namespace {

constexpr int32_t kOffsets = 2 * SettledContacts::kMaxOffset + 1;

// How far coin `slot` moved in y since the note, when it was settled then and
// kept its x; otherwise a value outside -kMaxOffset..kMaxOffset.
int64_t settledMove(const SettledContacts& note, int32_t slot, const int32_t* x,
                    const int32_t* y) {
  if (!note.settled[slot] || note.x[slot] != x[slot]) return int64_t{1} << 40;
  return int64_t{y[slot]} - note.y[slot];
}

}  // namespace

bool settledNoteHolds(const SettledContacts& note, const ContactTable& table, int32_t slotCount,
                      int32_t reach) {
  return note.epoch != 0 && note.epoch == table.epoch() && note.slotCount == slotCount &&
         note.reach == reach;
}

int32_t unsettledCoins(const SettledContacts& note, const int32_t* coins, int32_t count,
                       const int32_t* x, const int32_t* y, int32_t* unsettled) {
  // The offset: the move most of the settled coins made (the lowest of
  // equally common ones). Any one offset is exact; the commonest leaves the
  // fewest coins to look around.
  std::array<int32_t, kOffsets> moved{};
  for (int32_t n = 0; n < count; ++n) {
    const int64_t move = settledMove(note, coins[n], x, y);
    if (move >= -SettledContacts::kMaxOffset && move <= SettledContacts::kMaxOffset) {
      ++moved[static_cast<size_t>(move + SettledContacts::kMaxOffset)];
    }
  }
  int32_t best = 0;
  for (int32_t k = 1; k < kOffsets; ++k) {
    if (moved[static_cast<size_t>(k)] > moved[static_cast<size_t>(best)]) best = k;
  }
  const int64_t offset = best - SettledContacts::kMaxOffset;
  int32_t found = 0;
  for (int32_t n = 0; n < count; ++n) {
    // Every coin is written and the count advances past the unsettled ones:
    // most coins are settled, in no order a branch could learn.
    unsettled[found] = coins[n];
    found += settledMove(note, coins[n], x, y) != offset ? 1 : 0;
  }
  return found;
}

void takeSettledNote(SettledContacts& note, const ContactTable& table, int32_t slotCount,
                     int32_t reach, int32_t state, const int32_t* states, const int32_t* x,
                     const int32_t* y) {
  for (int32_t i = 0; i < slotCount; ++i) {
    note.settled[i] = states[i] == state ? 1 : 0;
    note.x[i] = x[i];
    note.y[i] = y[i];
  }
  for (int32_t i = slotCount; i < SettledContacts::kSlots; ++i) note.settled[i] = 0;
  note.epoch = table.epoch();
  note.slotCount = slotCount;
  note.reach = reach;
}

void forgetSettledSlot(SettledContacts& note, const ContactTable& table, uint64_t epochBefore,
                       int32_t t) {
  if (note.epoch == 0 || note.epoch != epochBefore) return;
  if (t < note.slotCount) note.settled[t] = 0;
  note.epoch = table.epoch();
}
