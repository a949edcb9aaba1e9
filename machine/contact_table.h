// The contact relations between coin slots.
//
// Semantically this is the upper triangle of a kCoinSlots x kCoinSlots matrix:
// the entry for slots j < k is Unrelated, Behind (coin j was recorded behind
// coin k) or Ahead (coin j was recorded ahead of, or level with, coin k).
//
// The table stores two bit rows per slot: `related[i]` has bit a set when
// coins a and i are related at all (a symmetric relation), and `behind[i]`
// has bit a set when coin a was recorded behind coin i. That is 2 bits per
// pair (6.3 MB for all 5000 slots) instead of a 100 MB matrix of 32-bit
// entries. The passes that look for unrelated pairs read one row per coin,
// and row `behind[i]` is exactly the chain of coin i that the pusher carries
// along. Per slot, two more words mark the words of its behind row that may
// have bits, so a chain is walked through a few words, not the whole row.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

enum ContactRel : int32_t {
  Unrelated = 0,
  Behind = 1,  // the lower slot was recorded behind the higher one
  Ahead = 2,   // the lower slot was recorded ahead of (or level with) the higher one
};

class ContactTable {
 public:
  static constexpr int32_t kSlots = 5000;
  static constexpr int32_t kWords = (kSlots + 63) / 64;

  ContactTable() : epoch_(newEpoch()) {}

  // Renewed by every change that may remove a relation; never 0.
  uint64_t epoch() const { return epoch_; }

  // The entry for the pair j < k.
  ContactRel get(int32_t j, int32_t k) const {
    if (!testBit(relatedBits, j, k)) return Unrelated;
    return testBit(behindBits, k, j) ? Behind : Ahead;
  }
  bool related(int32_t a, int32_t b) const { return testBit(relatedBits, a, b); }

  // Sets the entry for the pair j < k.
  void set(int32_t j, int32_t k, ContactRel rel) {
    epoch_ = newEpoch();
    clearPair(j, k);
    if (rel == Behind) link(/*behindCoin=*/j, /*aheadCoin=*/k);
    if (rel == Ahead) link(/*behindCoin=*/k, /*aheadCoin=*/j);
  }

  // The same as set(j, k, rel) for a pair j < k that is Unrelated, which
  // has no bit set in any row.
  void relate(int32_t j, int32_t k, ContactRel rel) {
    if (rel == Behind) link(/*behindCoin=*/j, /*aheadCoin=*/k);
    if (rel == Ahead) link(/*behindCoin=*/k, /*aheadCoin=*/j);
  }

  // Every relation of slot t becomes Unrelated.
  void clearSlot(int32_t t);
  // Every entry becomes Unrelated.
  void clearAll();

  // Bit a of row i: coin a was recorded behind coin i.
  const uint64_t* behindRow(int32_t i) const { return &behindBits[i][0]; }
  // Bit w of these two words: word w of behindRow(i) may have a bit set.
  // Every word that has one is marked; a word whose bits were all removed
  // may stay marked until its row is cleared. A chain is a few coins, so
  // whoever walks it reads a few words instead of the row.
  const uint64_t* behindWords(int32_t i) const { return &behindMarks[i][0]; }
  // Bit a of row i: coins a and i are related (either way).
  const uint64_t* relatedRow(int32_t i) const { return &relatedBits[i][0]; }

  // Calls f(j, k, rel) for every related pair j < k in ascending (j, k).
  template <class F>
  void forEachRelation(F&& f) const {
    for (int32_t j = 0; j < kSlots; ++j) {
      for (int32_t w = (j + 1) / 64; w < kWords; ++w) {
        uint64_t bits = relatedBits[j][w];
        if (w == (j + 1) / 64) bits &= ~uint64_t{0} << ((j + 1) % 64);
        while (bits) {
          const int32_t k = w * 64 + std::countr_zero(bits);
          bits &= bits - 1;
          // Coin k behind coin j makes j the one ahead.
          f(j, k, testBit(behindBits, j, k) ? Ahead : Behind);
        }
      }
    }
  }

 private:
  using Rows = std::array<std::array<uint64_t, kWords>, kSlots>;
  static_assert(kWords <= 128, "a row's marked words fit in two words");
  using Marks = std::array<std::array<uint64_t, 2>, kSlots>;

  // The next of the process's epochs (thread-safe).
  static uint64_t newEpoch();

  static bool testBit(const Rows& rows, int32_t row, int32_t bit) {
    return (rows[row][bit >> 6] >> (bit & 63)) & 1u;
  }
  static void setBit(Rows& rows, int32_t row, int32_t bit) {
    rows[row][bit >> 6] |= uint64_t{1} << (bit & 63);
  }
  static void resetBit(Rows& rows, int32_t row, int32_t bit) {
    rows[row][bit >> 6] &= ~(uint64_t{1} << (bit & 63));
  }
  void link(int32_t behindCoin, int32_t aheadCoin) {
    setBit(relatedBits, aheadCoin, behindCoin);
    setBit(relatedBits, behindCoin, aheadCoin);
    setBit(behindBits, aheadCoin, behindCoin);
    const int32_t w = behindCoin >> 6;
    behindMarks[aheadCoin][w >> 6] |= uint64_t{1} << (w & 63);
  }
  void clearPair(int32_t a, int32_t b) {
    resetBit(relatedBits, a, b);
    resetBit(relatedBits, b, a);
    resetBit(behindBits, a, b);
    resetBit(behindBits, b, a);
  }

  Rows relatedBits{};  // relatedBits[i]: coins related to coin i
  Rows behindBits{};   // behindBits[i]: coins recorded behind coin i
  Marks behindMarks{};  // behindMarks[i]: the words of behindBits[i] that may have bits
  uint64_t epoch_;
};
