/*
 * Removes the relations of one slot or of all, taking a fresh process-wide epoch each time.
 */
#include "machine/contact_table.h"

#include <atomic>

uint64_t ContactTable::newEpoch() {
  static std::atomic<uint64_t> last{0};
  // fetch_add returns the old value, so the first epoch is 1.
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void ContactTable::clearSlot(int32_t t) {
  epoch_ = newEpoch();
  // Unlink t from each partner through the partner's own rows, then empty t's rows.
  for (int32_t w = 0; w < kWords; ++w) {
    // Relatedness is symmetric, so t's own row names every partner to unlink.
    for (uint64_t bits = relatedBits[t][w]; bits; bits &= bits - 1) {
      const int32_t a = w * 64 + std::countr_zero(bits);
      resetBit(relatedBits, a, t);
      resetBit(behindBits, a, t);
    }
    relatedBits[t][w] = 0;
    behindBits[t][w] = 0;
  }
  behindMarks[t] = {};
}

void ContactTable::clearAll() {
  epoch_ = newEpoch();
  for (auto& row : relatedBits) row.fill(0);
  for (auto& row : behindBits) row.fill(0);
  for (auto& marks : behindMarks) marks = {};
}
