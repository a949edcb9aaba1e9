#include "machine/contact_table.h"

void ContactTable::clearSlot(int32_t t) {
  // Unlink t from each partner through the partner's own row, then empty t's rows.
  for (int32_t w = 0; w < kWords; ++w) {
    for (uint64_t bits = behindBits[t][w]; bits; bits &= bits - 1) {
      resetBit(aheadBits, w * 64 + std::countr_zero(bits), t);
    }
    for (uint64_t bits = aheadBits[t][w]; bits; bits &= bits - 1) {
      resetBit(behindBits, w * 64 + std::countr_zero(bits), t);
    }
    behindBits[t][w] = 0;
    aheadBits[t][w] = 0;
  }
}

void ContactTable::clearAll() {
  for (auto& row : behindBits) row.fill(0);
  for (auto& row : aheadBits) row.fill(0);
}
