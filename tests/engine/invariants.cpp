/*
 * Scans a machine's coin slots, scalar fields and contact bit rows, and turns the first value that
 * breaks a rule into a short message with a name and a number. Both checks only read the machine
 * and stop at the first hit, so later breaks stay unreported until that one is gone.
 */
#include "tests/engine/invariants.h"

#include <bit>
#include <sstream>

namespace {

bool rowBit(const uint64_t* row, int32_t slot) {
  return (row[slot >> 6] >> (slot & 63)) & 1u;
}

std::string describe(const char* what, int64_t value) {
  std::ostringstream out;
  out << what << " (" << value << ")";
  return out.str();
}

}  // namespace

std::string stateViolation(const MachineState& m) {
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    const int32_t s = m.coinState[i];
    // PaidOut passes this range test, so it needs the separate test that follows.
    if (s < Free || s > PaidOut) return describe("coinState out of range at slot", i);
    if (s == PaidOut) return describe("PaidOut between ticks at slot", i);
    if (isBonusSlot(i) && (s == Dropping || s == OnPusher)) {
      return describe("bonus slot falling or on the deck", i);
    }
  }
  const struct {
    const char* name;
    int32_t value, low, high, step;
  } ranges[] = {
      {"stroke", m.stroke, -4, 1, 1},
      {"pusherReturning", m.pusherReturning, 0, 1, 1},
      {"credits", m.credits, 0, kMaxCredits, 1},
      {"gateOffset", m.gateOffset, 0, 144, 12},
      {"gateReturning", m.gateReturning, 0, 1, 1},
      {"reelSpinning", m.reelSpinning, 0, 1, 1},
      {"reelPos", m.reelPos, 0, 7, 1},
      {"lampCount", m.lampCount, 0, 7, 1},
      {"lampRow", m.lampRow, 0, 1, 1},
      {"showerCoins", m.showerCoins, 0, 300, 50},
      {"magicPending", m.magicPending, 0, 1, 1},
      {"magicTimer", m.magicTimer, 0, 10, 1},
      {"cleanPending", m.cleanPending, 0, 1, 1},
      {"cleanTimer", m.cleanTimer, 0, 46, 2},
  };
  for (const auto& r : ranges) {
    // The bounds come first, so the remainder is taken of a distance that is never negative. A
    // gateOffset of 30 lies within 0 to 144 but fails, as 30 % 12 is 6.
    if (r.value < r.low || r.value > r.high || (r.value - r.low) % r.step != 0) {
      return describe(r.name, r.value);
    }
  }
  return {};
}

std::string relationViolation(const MachineState& m) {
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    const uint64_t* behind = m.contact.behindRow(i);
    const uint64_t* related = m.contact.relatedRow(i);
    if (rowBit(behind, i) || rowBit(related, i)) return describe("slot related to itself", i);
    // Shifting out the kCoinSlots & 63 bits in use leaves only those past the last slot. They must
    // be clear before the loops below turn bits into slot numbers and use those as row indices.
    if ((behind[ContactTable::kWords - 1] | related[ContactTable::kWords - 1]) >>
        (kCoinSlots & 63)) {
      return describe("bits beyond the last slot in row", i);
    }
    for (int32_t w = 0; w < ContactTable::kWords; ++w) {
      // Coin a behind coin i must make the pair related from both sides, and
      // never also read as coin i behind coin a.
      if (behind[w] & ~related[w]) return describe("behind bit of an unrelated pair at slot", i);
      // Checked one way only: a mark may stand for a word that is empty.
      if (behind[w] != 0 && !rowBit(m.contact.behindWords(i), w))
        return describe("behind word with bits not marked at slot", i);
      for (uint64_t bits = behind[w]; bits; bits &= bits - 1) {
        // Bit 5 of word 1 is slot 69.
        const int32_t a = w * 64 + std::countr_zero(bits);
        if (rowBit(m.contact.behindRow(a), i))
          return describe("pair recorded both ways at slot", i);
      }
      for (uint64_t bits = related[w]; bits; bits &= bits - 1) {
        const int32_t a = w * 64 + std::countr_zero(bits);
        if (!rowBit(m.contact.relatedRow(a), i))
          return describe("related row misses a pair of slot", i);
        // Together with the test for pairs recorded both ways, this leaves exactly one direction
        // for each related pair.
        if (!rowBit(behind, a) && !rowBit(m.contact.behindRow(a), i))
          return describe("related pair with no direction at slot", i);
      }
    }
  }
  return {};
}
