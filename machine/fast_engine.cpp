#include "machine/fast_engine.h"

#include <algorithm>
#include <array>
#include <bit>

#include "machine/machine_rand.h"

namespace {

// Scratch space of the passes, reused every tick (the game allocates nothing
// per tick). Only one pass runs at a time.
struct Scratch {
  std::array<int32_t, kCoinSlots> coins;  // slots in the pass's state, ascending
  std::array<int32_t, kCoinSlots> order;  // the same slots grouped by index bucket
  int32_t coinCount = 0;
  std::array<int32_t, (1 << 16) + 1> bucketStart;
  std::array<int32_t, (1 << 16)> cursor;
};
Scratch scratch;

void collectCoins(const MachineState& m, int32_t state, int32_t slotCount) {
  scratch.coinCount = 0;
  for (int32_t i = 0; i < slotCount; ++i) {
    if (m.coinState[i] == state) scratch.coins[scratch.coinCount++] = i;
  }
}

// Counting sort of the collected coins into buckets, keeping ascending slot
// order inside each bucket.
template <class BucketOf>
void bucketCoins(int32_t bucketCount, BucketOf bucketOf) {
  std::fill_n(scratch.bucketStart.begin(), bucketCount + 1, 0);
  for (int32_t n = 0; n < scratch.coinCount; ++n) ++scratch.bucketStart[bucketOf(scratch.coins[n]) + 1];
  for (int32_t b = 0; b < bucketCount; ++b) scratch.bucketStart[b + 1] += scratch.bucketStart[b];
  std::copy_n(scratch.bucketStart.begin(), bucketCount, scratch.cursor.begin());
  for (int32_t n = 0; n < scratch.coinCount; ++n) {
    const int32_t slot = scratch.coins[n];
    scratch.order[scratch.cursor[bucketOf(slot)]++] = slot;
  }
}

}  // namespace

void FastEngine::resolveOverlaps(MachineState& m, int32_t state, bool bonusRules) {
  collectCoins(m, state, kCoinSlots);
  if (scratch.coinCount < 2) return;
  // No coin changes state or x during the pass, and no relation changes, so
  // the candidates of coin i (higher slots within 2 pixels in x, unrelated)
  // are fixed; only the y differences are read live.
  int32_t minX = m.coinX[scratch.coins[0]];
  int32_t maxX = minX;
  for (int32_t n = 1; n < scratch.coinCount; ++n) {
    minX = std::min(minX, m.coinX[scratch.coins[n]]);
    maxX = std::max(maxX, m.coinX[scratch.coins[n]]);
  }
  const int64_t span = int64_t{maxX} - minX + 1;
  if (span > (1 << 16)) {
    // Coins spread wider than the index covers: visit every pair of the list.
    for (int32_t a = 0; a + 1 < scratch.coinCount; ++a) {
      const int32_t i = scratch.coins[a];
      for (int32_t b = a + 1; b < scratch.coinCount; ++b) {
        const int32_t k = scratch.coins[b];
        const int32_t dx = m.coinX[i] - m.coinX[k];
        if (dx < -2 || dx > 2 || m.contact.related(i, k)) continue;
        const int32_t d = m.coinY[i] - m.coinY[k];
        if (d >= 0 && d <= 6) {
          if (bonusRules && i >= kBonusFirst) {
            if (machineRand(m) % 1000 == 0) m.coinY[i] += (7 - d) / 2;
          } else {
            m.coinY[i] += 7 - d;
          }
          chainPush(m, i, 13 - d, state, bonusRules);
        } else if (d >= -6 && d <= -1) {
          m.coinY[k] += d + 7;
          chainPush(m, i, 13 + d, state, bonusRules);
        }
      }
    }
    return;
  }
  const int32_t columns = static_cast<int32_t>(span);
  const int32_t count = scratch.coinCount;
  bucketCoins(columns, [&](int32_t slot) { return m.coinX[slot] - minX; });
  // scratch.coins still lists the coins in ascending slot order.
  for (int32_t a = 0; a < count; ++a) {
    const int32_t i = scratch.coins[a];
    const int32_t column = m.coinX[i] - minX;
    // One cursor per x column within reach, each at its first slot above i.
    std::array<int32_t, 5> at{};
    std::array<int32_t, 5> end{};
    int32_t lanes = 0;
    for (int32_t c = std::max(0, column - 2); c <= std::min(columns - 1, column + 2); ++c) {
      const int32_t* first = scratch.order.data() + scratch.bucketStart[c];
      const int32_t* last = scratch.order.data() + scratch.bucketStart[c + 1];
      const int32_t* from = std::upper_bound(first, last, i);
      if (from == last) continue;
      at[lanes] = static_cast<int32_t>(from - scratch.order.data());
      end[lanes] = static_cast<int32_t>(last - scratch.order.data());
      ++lanes;
    }
    // Merge the columns so the pairs (i, k) are visited in ascending k.
    while (lanes > 0) {
      int32_t best = 0;
      for (int32_t l = 1; l < lanes; ++l) {
        if (scratch.order[at[l]] < scratch.order[at[best]]) best = l;
      }
      const int32_t k = scratch.order[at[best]];
      if (++at[best] == end[best]) {
        at[best] = at[lanes - 1];
        end[best] = end[lanes - 1];
        --lanes;
      }
      if (m.contact.related(i, k)) continue;
      const int32_t d = m.coinY[i] - m.coinY[k];
      if (d >= 0 && d <= 6) {
        if (bonusRules && i >= kBonusFirst) {
          if (machineRand(m) % 1000 == 0) m.coinY[i] += (7 - d) / 2;
        } else {
          m.coinY[i] += 7 - d;
        }
        chainPush(m, i, 13 - d, state, bonusRules);
      } else if (d >= -6 && d <= -1) {
        m.coinY[k] += d + 7;
        chainPush(m, i, 13 + d, state, bonusRules);
      }
    }
  }
}

void FastEngine::chainPush(MachineState& m, int32_t i, int32_t step, int32_t state,
                           bool bonusRules) {
  // The coins recorded behind coin i are exactly the bits of its behind row.
  const uint64_t* row = m.contact.behindRow(i);
  const int32_t normalWords = bonusRules ? kBonusFirst / 64 + 1 : ContactTable::kWords;
  for (int32_t w = 0; w < normalWords; ++w) {
    for (uint64_t bits = row[w]; bits; bits &= bits - 1) {
      const int32_t a = w * 64 + std::countr_zero(bits);
      if (bonusRules && a >= kBonusFirst) break;
      if (m.coinState[a] == state) m.coinY[a] += step;
    }
  }
  if (!bonusRules) return;
  // Under the bonus rules every bonus slot takes one draw, related or not, and
  // moves half the step only on a draw of 0.
  for (int32_t a = kBonusFirst; a < kCoinSlots; ++a) {
    if (machineRand(m) % 1000 != 0) continue;
    if (m.coinState[a] == state && ((row[a >> 6] >> (a & 63)) & 1u)) m.coinY[a] += step / 2;
  }
}

void FastEngine::recordContacts(MachineState& m, int32_t state, int32_t slotCount,
                                int32_t reach) {
  collectCoins(m, state, slotCount);
  if (scratch.coinCount < 2) return;
  int32_t minX = m.coinX[scratch.coins[0]], maxX = minX;
  int32_t minY = m.coinY[scratch.coins[0]], maxY = minY;
  for (int32_t n = 1; n < scratch.coinCount; ++n) {
    const int32_t slot = scratch.coins[n];
    minX = std::min(minX, m.coinX[slot]);
    maxX = std::max(maxX, m.coinX[slot]);
    minY = std::min(minY, m.coinY[slot]);
    maxY = std::max(maxY, m.coinY[slot]);
  }
  // A grid of cells at least `reach` wide, so every partner within reach lies
  // in the same or a neighbouring cell; coarser when the coins spread far.
  int64_t cell = std::max(reach, 1);
  while (((int64_t{maxX} - minX) / cell + 1) * ((int64_t{maxY} - minY) / cell + 1) > (1 << 16)) {
    cell *= 2;
  }
  const int32_t gridW = static_cast<int32_t>((int64_t{maxX} - minX) / cell + 1);
  const int32_t gridH = static_cast<int32_t>((int64_t{maxY} - minY) / cell + 1);
  auto cellX = [&](int32_t slot) { return static_cast<int32_t>((int64_t{m.coinX[slot]} - minX) / cell); };
  auto cellY = [&](int32_t slot) { return static_cast<int32_t>((int64_t{m.coinY[slot]} - minY) / cell); };
  bucketCoins(gridW * gridH, [&](int32_t slot) { return cellY(slot) * gridW + cellX(slot); });
  for (int32_t n = 0; n < scratch.coinCount; ++n) {
    const int32_t j = scratch.coins[n];
    const int32_t cx = cellX(j), cy = cellY(j);
    for (int32_t y = std::max(0, cy - 1); y <= std::min(gridH - 1, cy + 1); ++y) {
      for (int32_t x = std::max(0, cx - 1); x <= std::min(gridW - 1, cx + 1); ++x) {
        const int32_t bucket = y * gridW + x;
        for (int32_t p = scratch.bucketStart[bucket]; p < scratch.bucketStart[bucket + 1]; ++p) {
          const int32_t k = scratch.order[p];
          if (k <= j) continue;  // each pair once, as (lower, higher)
          const int32_t dx = m.coinX[j] - m.coinX[k];
          const int32_t dy = m.coinY[j] - m.coinY[k];
          if (dx < -reach || dx > reach || dy < -reach || dy > reach) continue;
          if (m.contact.related(j, k)) continue;
          m.contact.set(j, k, dy >= 0 ? Ahead : Behind);
        }
      }
    }
  }
}

void FastEngine::recordDropContacts(MachineState& m, int32_t t) {
  for (int32_t v = 0; v < kCoinSlots; ++v) {
    if (m.coinState[v] != OnField || v == t) continue;
    const int32_t lo = std::min(v, t);
    const int32_t hi = std::max(v, t);
    const int32_t dx = m.coinX[lo] - m.coinX[hi];
    const int32_t dy = m.coinY[lo] - m.coinY[hi];
    if (dx < -6 || dx > 6 || dy < -12 || dy > 12) continue;
    if (m.contact.related(lo, hi) || m.coinState[t] != OnField) continue;
    // A level pair (dy 0) is recorded Behind.
    m.contact.set(lo, hi, dy > 0 ? Ahead : Behind);
  }
}

void FastEngine::clearContacts(MachineState& m, int32_t t) { m.contact.clearSlot(t); }
