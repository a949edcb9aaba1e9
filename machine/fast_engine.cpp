// The pair passes, made fast by three facts the rules guarantee:
//
// - During resolveOverlaps and recordContacts no coin changes state and no
//   coin changes x; during resolveOverlaps no relation changes, and during
//   recordContacts no coin moves. So the pairs a pass can touch are known
//   before it starts, up to the live y differences that resolveOverlaps reads.
// - The contact table keeps, per slot, bit rows over all slots. So for a
//   record pass "the coins near coin j that are not yet related to it, above
//   slot j" is a few dozen word operations: the bits of the coins within
//   reach in x, AND those within reach in y, AND NOT the slot's relations.
//   Visiting the bits in ascending order visits the pairs exactly in the
//   rules' order.
// - The random source is a linear congruential generator: the state after n
//   draws is an affine function of the state before. The 100 draws a chain
//   push takes for the bonus slots are computed side by side.
// - A pair that lies too far apart in y to push changes nothing and takes
//   no draw, so the overlap pass visits, in ascending order, only the coins
//   of coin i's x list (those near it in x) that lie near it in y at their
//   turn and are not related to it.
// - A record pass leaves its state's coins related to everything within
//   reach, so the next one looks only around the coins that have moved
//   against the rest since (machine/settled_contacts.h).
//
// Coins spread wider than the windows and lists cover (never in the game: coins
// only lie between the machine's walls) take a plain loop over all pairs of
// the coins in the pass's state.
#include "machine/fast_engine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "machine/fast_engine_scratch.h"
#include "machine/machine_rand.h"
#include "machine/pair_rules.h"

namespace {

constexpr int32_t kWords = ContactTable::kWords;
constexpr int32_t kMaxLines = FastEngineScratch::kMaxLines;
constexpr int32_t kBonusSlots = kCoinSlots - kBonusFirst;
// How many coins ahead of the one it works on a pass asks for the relation
// row it will read.
constexpr int32_t kAhead = 1;
// A record pass looks around its unsettled coins only when at most one coin
// in this many is unsettled; looking around one costs more than a coin's
// share of the window rows.
constexpr int32_t kUnsettledShare = 2;

using SlotBits = FastEngineScratch::SlotBits;

// Asks for all cache lines of words from..to (excluded) of a bit row at
// once, so their loads overlap instead of waiting for each other (the rows
// of a 5000-slot table lie beyond the nearer caches).
void prefetchWords(const uint64_t* row, int32_t from, int32_t to) {
  if (from >= to) return;
  for (int32_t w = from; w < to; w += 8) __builtin_prefetch(row + w);
  __builtin_prefetch(row + to - 1);
}
void prefetchRow(const uint64_t* row) {
  prefetchWords(row, 0, kWords);
}

// Asks for the part of the relation row that the pass reads for its coin
// kAhead places after coin n (the slots above that coin's word).
void prefetchRelationsAhead(const MachineState& m, const FastEngineScratch& s, int32_t n) {
  if (n + kAhead >= s.coinCount) return;
  const int32_t next = s.coins[n + kAhead];
  prefetchWords(m.contact.relatedRow(next), next >> 6, s.endWord);
}

// The bits of a word that stand for slots above `slot` (all of them in the
// words after the slot's own).
uint64_t bitsAbove(int32_t slot) {
  return ~((uint64_t{2} << (slot & 63)) - 1);
}

// Calls visit(w) in ascending w for every word w marked in the two words
// of `marks` (ContactTable::behindWords).
template <class Visit>
void forMarkedWords(const uint64_t* marks, Visit&& visit) {
  for (int32_t half = 0; half < 2; ++half) {
    for (uint64_t bits = marks[half]; bits; bits &= bits - 1) {
      visit(half * 64 + std::countr_zero(bits));
    }
  }
}

// Two words at once (an SSE2 register on x86-64).
typedef uint64_t Words2 __attribute__((vector_size(16)));

Words2 loadWords2(const uint64_t* from) {
  Words2 words;
  std::memcpy(&words, from, sizeof words);
  return words;
}

// Calls visit(w, bits) in ascending w for every word w in [from, to) whose
// bits = a[w] & b[w] & ~c[w] are not all 0, with word `from` also masked by
// firstMask. Most words of a pass are 0 (the coins near a coin are mostly
// related to it already), so four are tested at a time.
template <class Visit>
void forCandidateWords(const uint64_t* a, const uint64_t* b, const uint64_t* c, int32_t from,
                       int32_t to, uint64_t firstMask, Visit&& visit) {
  if (from >= to) return;
  if (const uint64_t bits = a[from] & b[from] & ~c[from] & firstMask; bits != 0) visit(from, bits);
  int32_t w = from + 1;
  for (; w + 4 <= to; w += 4) {
    const Words2 low = loadWords2(a + w) & loadWords2(b + w) & ~loadWords2(c + w);
    const Words2 high = loadWords2(a + w + 2) & loadWords2(b + w + 2) & ~loadWords2(c + w + 2);
    const Words2 any = low | high;
    if ((any[0] | any[1]) == 0) continue;
    const uint64_t v[4] = {low[0], low[1], high[0], high[1]};
    for (int32_t n = 0; n < 4; ++n) {
      if (v[n] != 0) visit(w + n, v[n]);
    }
  }
  for (; w < to; ++w) {
    if (const uint64_t bits = a[w] & b[w] & ~c[w]; bits != 0) visit(w, bits);
  }
}

// Collects the coins of a pass into the machine's own working space, which
// the passes reuse every tick (the game allocates nothing per tick).
void collectCoins(FastEngineScratch& s, const MachineState& m, int32_t state, int32_t slotCount) {
  // Every slot is written and the count advances only past the ones in the
  // state: the states of neighbouring slots follow no pattern a branch could
  // learn.
  int32_t count = 0;
  for (int32_t i = 0; i < slotCount; ++i) {
    s.coins[count] = i;
    count += m.coinState[i] == state ? 1 : 0;
  }
  s.coinCount = count;
  if (count == 0) return;
  s.firstWord = s.coins[0] >> 6;
  s.endWord = (s.coins[count - 1] >> 6) + 1;
  s.minX = s.maxX = m.coinX[s.coins[0]];
  s.minY = s.maxY = m.coinY[s.coins[0]];
  for (int32_t n = 1; n < s.coinCount; ++n) {
    const int32_t slot = s.coins[n];
    s.minX = std::min(s.minX, m.coinX[slot]);
    s.maxX = std::max(s.maxX, m.coinX[slot]);
    s.minY = std::min(s.minY, m.coinY[slot]);
    s.maxY = std::max(s.maxY, m.coinY[slot]);
  }
}

int64_t lineCount(int32_t low, int32_t high) {
  return int64_t{high} - low + 1;
}

// Fills the pass's words of lines[0 .. count-1]: line p gets the bit of
// every collected coin whose position lies within `reach` of low + p. A
// machine with its coins in a few low slots (the set-up's) clears a few
// words per line, not a row over every slot.
void buildWindows(const FastEngineScratch& s, std::array<SlotBits, kMaxLines>& lines, int32_t count,
                  const std::array<int32_t, kCoinSlots>& position, int32_t low, int32_t reach) {
  const size_t words = static_cast<size_t>(s.endWord - s.firstWord);
  for (int32_t line = 0; line < count; ++line) {
    std::memset(lines[line].data() + s.firstWord, 0, words * sizeof(uint64_t));
  }
  for (int32_t n = 0; n < s.coinCount; ++n) {
    const int32_t slot = s.coins[n];
    const int32_t p = position[slot] - low;
    const uint64_t bit = uint64_t{1} << (slot & 63);
    const int32_t from = std::max(0, p - reach), to = std::min(count - 1, p + reach);
    for (int32_t line = from; line <= to; ++line) lines[line][slot >> 6] |= bit;
  }
}

// Fills the lists of lines 0 .. count-1: line p lists, in ascending order,
// every collected coin whose position lies within `reach` of low + p. Each
// line's cursor is left at its list's start.
void buildLists(FastEngineScratch& s, int32_t count,
                const std::array<int32_t, kCoinSlots>& position, int32_t low, int32_t reach) {
  const auto firstLine = [&](int32_t slot) { return std::max(0, position[slot] - low - reach); };
  const auto lastLine = [&](int32_t slot) {
    return std::min(count - 1, position[slot] - low + reach);
  };
  // Where the coins' stretches of lines start and end; a running sum of
  // that is each line's length, and a running sum of the lengths each
  // line's first entry.
  std::fill_n(s.lineStart.begin(), count + 1, 0);
  for (int32_t n = 0; n < s.coinCount; ++n) {
    ++s.lineStart[firstLine(s.coins[n])];
    --s.lineStart[lastLine(s.coins[n]) + 1];
  }
  int32_t entries = 0;
  for (int32_t line = 0, length = 0; line < count; ++line) {
    length += s.lineStart[line];
    s.lineStart[line] = entries;
    entries += length;
  }
  s.lineStart[count] = entries;
  // Filled in the collection's ascending order.
  std::copy_n(s.lineStart.begin(), count, s.lineCursor.begin());
  for (int32_t n = 0; n < s.coinCount; ++n) {
    const int32_t slot = s.coins[n];
    for (int32_t line = firstLine(slot); line <= lastLine(slot); ++line) {
      s.nearXCoins[s.lineCursor[line]++] = slot;
    }
  }
  std::copy_n(s.lineStart.begin(), count, s.lineCursor.begin());
}

// One unrelated pair (i < k, both in the pass's state, within kOverlapReachX
// in x), compared at the coins' current places. A pair further apart in y
// than the gap changes nothing and takes no draw.
void resolvePair(MachineState& m, int32_t i, int32_t k, int32_t state, bool bonusRules) {
  const int32_t d = m.coinY[i] - m.coinY[k];
  if (d >= 0 && d <= kCoinGap - 1) {
    // Coin i level with or ahead of coin k moves to kCoinGap ahead of it; a bonus
    // coin i only on a draw of 0, and then half as far.
    if (bonusRules && i >= kBonusFirst) {
      if (machineRand(m) % kBonusPushOdds == 0) m.coinY[i] += (kCoinGap - d) / 2;
    } else {
      m.coinY[i] += kCoinGap - d;
    }
    FastEngine::chainPush(m, i, kChainPushBase - d, state, bonusRules);
  } else if (d >= -(kCoinGap - 1) && d <= -1) {
    m.coinY[k] += d + kCoinGap;
    FastEngine::chainPush(m, i, kChainPushBase + d, state, bonusRules);
  }
}

// The state after n + 1 draws is bonusDraws.mul[n] * state + bonusDraws.add[n].
struct DrawSteps {
  std::array<uint32_t, kBonusSlots> mul{};
  std::array<uint32_t, kBonusSlots> add{};
};
constexpr DrawSteps makeDrawSteps() {
  DrawSteps steps;
  uint32_t mul = 1, add = 0;
  for (int32_t n = 0; n < kBonusSlots; ++n) {
    mul *= kRandMultiplier;
    add = nextRandom(add);
    steps.mul[n] = mul;
    steps.add[n] = add;
  }
  return steps;
}
constexpr DrawSteps kBonusDraws = makeDrawSteps();

// Whether draw number n + 1 (counting from 1) of the state `before` is 0
// modulo kBonusPushOdds.
static_assert(kBonusPushOdds == 1000, "bonusDrawIsZero divides by 1000 with a multiply");
bool bonusDrawIsZero(uint32_t before, int32_t n) {
  const uint32_t draw =
      static_cast<uint32_t>(drawOf(kBonusDraws.mul[n] * before + kBonusDraws.add[n]));
  // draw / 1000, exact for every draw below 32768.
  const uint32_t thousands = (draw * 33555u) >> 25;
  return draw == thousands * 1000u;
}

// Coins spread too wide for the window index: every pair of the collected
// coins in ascending order.
void resolveAllPairs(MachineState& m, const FastEngineScratch& s, int32_t state, bool bonusRules) {
  for (int32_t a = 0; a + 1 < s.coinCount; ++a) {
    const int32_t i = s.coins[a];
    for (int32_t b = a + 1; b < s.coinCount; ++b) {
      const int32_t k = s.coins[b];
      const int32_t dx = m.coinX[i] - m.coinX[k];
      if (dx < -2 || dx > 2 || m.contact.related(i, k)) continue;
      resolvePair(m, i, k, state, bonusRules);
    }
  }
}

void recordAllPairs(MachineState& m, const FastEngineScratch& s, int32_t reach) {
  for (int32_t a = 0; a + 1 < s.coinCount; ++a) {
    const int32_t j = s.coins[a];
    for (int32_t b = a + 1; b < s.coinCount; ++b) {
      const int32_t k = s.coins[b];
      const int32_t dx = m.coinX[j] - m.coinX[k];
      const int32_t dy = m.coinY[j] - m.coinY[k];
      if (dx < -reach || dx > reach || dy < -reach || dy > reach) continue;
      if (m.contact.related(j, k)) continue;
      m.contact.relate(j, k, dy >= 0 ? Ahead : Behind);
    }
  }
}

// The overlap pass through the x lists. A pair of the pass pushes only when
// its coins lie less than the gap apart in y at its turn, and a pair further
// apart changes nothing and takes no draw; so coin i visits, in ascending
// slot order, the coins after it in its x line's list that are not related
// to it and lie within the gap of it now. Each coin's y is read at its turn,
// so the pairs after a push see the places the push left.
void resolveThroughLists(MachineState& m, FastEngineScratch& s, int32_t state, bool bonusRules) {
  const int32_t* const y = m.coinY.data();
  for (int32_t n = 0; n < s.coinCount; ++n) {
    const int32_t i = s.coins[n];
    const int32_t line = m.coinX[i] - s.minX;
    // Coin i is in its own line's list, and the coins of a line reach it in
    // ascending order, so the line's cursor only moves on.
    int32_t at = s.lineCursor[line];
    while (s.nearXCoins[at] != i) ++at;
    s.lineCursor[line] = ++at;
    const int32_t end = s.lineStart[line + 1];
    const uint64_t* related = m.contact.relatedRow(i);
    for (; at < end; ++at) {
      const int32_t k = s.nearXCoins[at];
      const int64_t d = int64_t{y[i]} - y[k];
      if (d <= -kCoinGap || d >= kCoinGap) continue;
      if ((related[k >> 6] >> (k & 63)) & 1) continue;
      resolvePair(m, i, k, state, bonusRules);
    }
  }
}

}  // namespace

void FastEngine::resolveOverlaps(MachineState& m, int32_t state, bool bonusRules) {
  FastEngineScratch& s = m.engineWork.get();
  collectCoins(s, m, state, kCoinSlots);
  if (s.coinCount < 2) return;
  const int64_t columns = lineCount(s.minX, s.maxX);
  if (columns > kMaxLines) {
    resolveAllPairs(m, s, state, bonusRules);
    return;
  }
  buildLists(s, static_cast<int32_t>(columns), m.coinX, s.minX, kOverlapReachX);
  resolveThroughLists(m, s, state, bonusRules);
}

void FastEngine::chainPush(MachineState& m, int32_t i, int32_t step, int32_t state,
                           bool bonusRules) {
  // The coins recorded behind coin i are exactly the bits of its behind row.
  // Only the words the table marks can hold bits; all are asked for at once.
  const uint64_t* row = m.contact.behindRow(i);
  const uint64_t* marks = m.contact.behindWords(i);
  forMarkedWords(marks, [&](int32_t w) { __builtin_prefetch(row + w); });
  forMarkedWords(marks, [&](int32_t w) {
    uint64_t bits = row[w];
    if (bonusRules) {
      // Under the bonus rules the bonus slots are moved below.
      if (w * 64 >= kBonusFirst) return;
      if (w * 64 + 64 > kBonusFirst) bits &= (uint64_t{1} << (kBonusFirst & 63)) - 1;
    }
    // Whether a chain member is in the pass's state follows no pattern, so
    // its step is chosen without a branch.
    for (; bits; bits &= bits - 1) {
      const int32_t a = w * 64 + std::countr_zero(bits);
      m.coinY[a] += m.coinState[a] == state ? step : 0;
    }
  });
  if (!bonusRules) return;
  // Every bonus slot takes one draw, related or not, and moves half the step
  // only on a draw of 0. Only the draws of the bonus coins behind coin i in
  // the pass's state can move anything; the state after all 100 draws is one
  // affine step from the state before.
  const uint32_t before = m.machineRand;
  m.machineRand = kBonusDraws.mul[kBonusSlots - 1] * before + kBonusDraws.add[kBonusSlots - 1];
  forMarkedWords(marks, [&](int32_t w) {
    if (w < kBonusFirst / 64) return;
    uint64_t bits = row[w];
    if (w * 64 < kBonusFirst) bits &= ~((uint64_t{1} << (kBonusFirst & 63)) - 1);
    for (; bits; bits &= bits - 1) {
      const int32_t a = w * 64 + std::countr_zero(bits);
      // Both tests, without a branch between them (a bitwise AND of 0s and 1s).
      const bool moves = static_cast<unsigned>(m.coinState[a] == state) &
                         static_cast<unsigned>(bonusDrawIsZero(before, a - kBonusFirst));
      m.coinY[a] += moves ? step / 2 : 0;
    }
  });
}

namespace {

// The note of the record passes of `state`, if that state takes one.
SettledContacts* settledNoteFor(FastEngineScratch& s, int32_t state) {
  if (state == OnPusher) return &s.settledNotes[0];
  if (state == OnField) return &s.settledNotes[1];
  return nullptr;
}

// Relates pair j < k, not yet related; a level pair (dy 0) is recorded Ahead.
void recordPair(MachineState& m, int32_t j, int32_t k) {
  m.contact.relate(j, k, m.coinY[j] >= m.coinY[k] ? Ahead : Behind);
}

// Every pair of the collected coins within reach that is not yet related,
// found through the window rows.
void recordThroughWindows(MachineState& m, FastEngineScratch& s, int32_t columns, int32_t rows,
                          int32_t reach) {
  buildWindows(s, s.nearX, columns, m.coinX, s.minX, reach);
  buildWindows(s, s.nearY, rows, m.coinY, s.minY, reach);
  for (int32_t n = 0; n < s.coinCount; ++n) {
    const int32_t j = s.coins[n];
    prefetchRelationsAhead(m, s, n);
    const uint64_t* nearX = s.nearX[m.coinX[j] - s.minX].data();
    const uint64_t* nearY = s.nearY[m.coinY[j] - s.minY].data();
    const uint64_t* related = m.contact.relatedRow(j);
    forCandidateWords(nearX, nearY, related, j >> 6, s.endWord, bitsAbove(j),
                      [&](int32_t w, uint64_t bits) {
                        for (; bits; bits &= bits - 1)
                          recordPair(m, j, w * 64 + std::countr_zero(bits));
                      });
  }
}

// The cells of the collected coins, `side` pixels square, `across` to a row
// of cells; false when the coins span more cells than the working space holds.
bool sortIntoCells(FastEngineScratch& s, const MachineState& m, int32_t side, int32_t& across) {
  const int32_t columns = s.maxX - s.minX + 1, rows = s.maxY - s.minY + 1;
  across = (columns - 1) / side + 1;
  const int32_t down = (rows - 1) / side + 1;
  if (int64_t{across} * down > FastEngineScratch::kMaxCells) return false;
  const int32_t cells = across * down;
  // Each column's and each row's cell, counted out rather than divided.
  for (int32_t c = 0, cell = 0, left = side; c < columns; ++c) {
    s.cellColumn[c] = cell;
    if (--left == 0) {
      ++cell;
      left = side;
    }
  }
  for (int32_t r = 0, cell = 0, left = side; r < rows; ++r) {
    s.cellRow[r] = cell * across;
    if (--left == 0) {
      ++cell;
      left = side;
    }
  }
  const auto cellOf = [&](int32_t slot) {
    return s.cellRow[m.coinY[slot] - s.minY] + s.cellColumn[m.coinX[slot] - s.minX];
  };
  std::fill(s.cellStart.begin(), s.cellStart.begin() + cells + 1, 0);
  for (int32_t n = 0; n < s.coinCount; ++n) ++s.cellStart[cellOf(s.coins[n]) + 1];
  for (int32_t c = 0; c < cells; ++c) s.cellStart[c + 1] += s.cellStart[c];
  // Filled from the back of each cell, so cellStart ends as each cell's start.
  for (int32_t n = s.coinCount; n-- > 0;) {
    const int32_t slot = s.coins[n];
    const int32_t at = --s.cellStart[cellOf(slot) + 1];
    s.cellCoins[at] = {slot, m.coinX[slot], m.coinY[slot]};
  }
  // cellStart[c + 1] now holds the start of cell c; move it down one.
  for (int32_t c = 0; c < cells; ++c) s.cellStart[c] = s.cellStart[c + 1];
  s.cellStart[cells] = s.coinCount;
  return true;
}

// Every unrelated pair within reach with at least one unsettled member,
// through the cells. Each pair is related once: the second of two unsettled
// members finds it related. The pairs are independent of each other, so
// their order does not matter.
void recordAroundUnsettled(MachineState& m, const FastEngineScratch& s, int32_t side,
                           int32_t across, int32_t reach) {
  const int32_t down = (s.maxY - s.minY) / side + 1;
  for (int32_t n = 0; n < s.unsettledCount; ++n) {
    const int32_t u = s.unsettled[n];
    const int32_t ux = m.coinX[u], uy = m.coinY[u];
    const int32_t cx = s.cellColumn[ux - s.minX], cy = s.cellRow[uy - s.minY] / across;
    prefetchRow(m.contact.relatedRow(u));
    for (int32_t row = std::max(cy - 1, 0); row <= std::min(cy + 1, down - 1); ++row) {
      // The three cells of this row lie side by side in cellCoins.
      const int32_t from = s.cellStart[row * across + std::max(cx - 1, 0)];
      const int32_t to = s.cellStart[row * across + std::min(cx + 1, across - 1) + 1];
      for (int32_t e = from; e < to; ++e) {
        const FastEngineScratch::CellCoin c = s.cellCoins[e];
        const int32_t dx = c.x - ux, dy = c.y - uy;  // within the cells' span
        const bool near = static_cast<unsigned>(dx >= -reach) & static_cast<unsigned>(dx <= reach) &
                          static_cast<unsigned>(dy >= -reach) & static_cast<unsigned>(dy <= reach) &
                          static_cast<unsigned>(c.slot != u);
        if (!near || m.contact.related(u, c.slot)) continue;
        recordPair(m, std::min(u, c.slot), std::max(u, c.slot));
      }
    }
  }
}

}  // namespace

void FastEngine::recordContacts(MachineState& m, int32_t state, int32_t slotCount, int32_t reach) {
  slotCount = std::min(slotCount, kCoinSlots);
  if (reach < 0) return;
  FastEngineScratch& s = m.engineWork.get();
  collectCoins(s, m, state, slotCount);
  SettledContacts* note = settledNoteFor(s, state);
  if (s.coinCount >= 2) {
    const int64_t columns = lineCount(s.minX, s.maxX);
    const int64_t rows = lineCount(s.minY, s.maxY);
    if (columns > kMaxLines || rows > kMaxLines) {
      recordAllPairs(m, s, reach);
    } else {
      // Around the unsettled coins when the note holds and they are few
      // enough that looking around each costs less than the windows.
      const int32_t side = reach + 1;
      int32_t across = 0;
      bool aroundUnsettled = false;
      if (note != nullptr && reach < kMaxLines &&
          settledNoteHolds(*note, m.contact, slotCount, reach)) {
        s.unsettledCount = unsettledCoins(*note, s.coins.data(), s.coinCount, m.coinX.data(),
                                          m.coinY.data(), s.unsettled.data());
        aroundUnsettled = s.unsettledCount * kUnsettledShare <= s.coinCount;
      }
      if (aroundUnsettled && s.unsettledCount == 0) {
        // Nothing moved: every pair within reach is related already.
      } else if (aroundUnsettled && sortIntoCells(s, m, side, across)) {
        recordAroundUnsettled(m, s, side, across, reach);
      } else {
        recordThroughWindows(m, s, static_cast<int32_t>(columns), static_cast<int32_t>(rows),
                             reach);
      }
    }
  }
  if (note != nullptr) {
    takeSettledNote(*note, m.contact, slotCount, reach, state, m.coinState.data(), m.coinX.data(),
                    m.coinY.data());
  }
}

namespace {

// Relates field coin t to field coin v (v != t) when they lie within
// kDropReachX in x and kDropReachY in y and are not yet related; a level pair (dy 0) is
// recorded Behind. The x distance is taken modulo 2^32 as a difference of
// int32 positions.
void relateDropped(MachineState& m, int32_t t, int32_t v) {
  const int32_t lo = std::min(v, t);
  const int32_t hi = std::max(v, t);
  // dy = coinY[lo] - coinY[hi], taken modulo 2^32 like the x distance.
  const uint32_t dy = static_cast<uint32_t>(m.coinY[lo]) - static_cast<uint32_t>(m.coinY[hi]);
  // The three tests of the coins' own values in one branch: which of them
  // fails for a coin near in the index follows no pattern.
  const bool inWindow = static_cast<unsigned>(static_cast<uint32_t>(m.coinX[v]) -
                                                  static_cast<uint32_t>(m.coinX[t]) + kDropReachX <=
                                              2u * kDropReachX) &
                        static_cast<unsigned>(m.coinState[v] == OnField) &
                        static_cast<unsigned>(dy + kDropReachY <= 2u * kDropReachY);
  if (!inWindow || m.contact.related(lo, hi)) return;
  // Within the window dy lies in -kDropReachY..kDropReachY: positive is Ahead.
  m.contact.relate(lo, hi, dy - 1u < uint32_t{kDropReachY} ? Ahead : Behind);
}

// The field coins of the coin pass in progress, bucketed by place (columns
// and bands modulo their counts): a linked list per bucket through the
// working space's dropNext.
//
// What keeps it exact: during a coin pass a slot's state changes only when
// the pass visits that slot, a coin that is or becomes OnField does not move
// for the rest of the pass, and a slot that leaves OnField does not return
// to it within the pass (PaidOut then Free). A coin becomes OnField in the
// pass only right before a call of recordDropContacts, so the index, made at
// the pass's first call from the coins OnField then, plus the coins added by
// each call since, holds every coin OnField at any call; each candidate's
// state is still tested at the call. The pairs of one call are distinct and
// touch only their own entry, so the order in which candidates are visited
// does not matter.
using Scratch = FastEngineScratch;

// The bucket of a place. A column or band is counted modulo 2^32 like the
// positions, so neighbouring places have neighbouring columns and bands
// modulo the counts, which divide 2^32.
static_assert(std::has_single_bit(uint32_t{Scratch::kDropColumns}) &&
                  std::has_single_bit(uint32_t{Scratch::kDropBands}),
              "the counts divide 2^32");
static_assert(Scratch::kDropColumns > (2 * kDropReachX) / (1 << Scratch::kDropColumnShift) + 1 &&
                  Scratch::kDropBands > (2 * kDropReachY) / (1 << Scratch::kDropBandShift) + 1,
              "one drop's columns and bands lie in distinct buckets");
int32_t dropBucket(uint32_t column, uint32_t band) {
  return static_cast<int32_t>((band % Scratch::kDropBands) * Scratch::kDropColumns +
                              column % Scratch::kDropColumns);
}
int32_t dropBucketOf(int32_t x, int32_t y) {
  return dropBucket(static_cast<uint32_t>(x) >> Scratch::kDropColumnShift,
                    static_cast<uint32_t>(y) >> Scratch::kDropBandShift);
}

// Calls visit(n), in ascending order modulo 2^32, once for each column (or
// band) n that a place of p - reach .. p + reach falls in, 2^shift places
// to a column.
template <class Visit>
void forEachStretch(int32_t p, int32_t reach, int32_t shift, Visit&& visit) {
  const uint32_t first = static_cast<uint32_t>(p) - static_cast<uint32_t>(reach);
  const uint32_t span = 2u * static_cast<uint32_t>(reach) + 1u;
  const uint32_t width = 1u << shift;
  for (uint32_t k = 0; k < span;) {
    const uint32_t at = first + k;
    visit(at >> shift);
    k += width - (at & (width - 1));
  }
}

void makeDropIndex(Scratch& s, const MachineState& m) {
  s.dropHead.fill(-1);
  s.dropIndexed.fill(0);
  // The field coins first (every slot is written and the count advances past
  // the field coins only: the slots' states follow no pattern a branch could
  // learn), then each linked in front of its bucket's list, the highest slot
  // first, so every list runs in ascending slot order.
  int32_t count = 0;
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    s.dropField[count] = i;
    count += m.coinState[i] == OnField ? 1 : 0;
  }
  for (int32_t n = count; n-- > 0;) {
    const int32_t i = s.dropField[n];
    const int32_t bucket = dropBucketOf(m.coinX[i], m.coinY[i]);
    s.dropNext[i] = s.dropHead[bucket];
    s.dropHead[bucket] = i;
    s.dropIndexed[i] = 1;
  }
  s.dropIndexMade = true;
}

void indexFieldCoin(Scratch& s, int32_t slot, int32_t x, int32_t y) {
  if (s.dropIndexed[slot]) return;
  s.dropIndexed[slot] = 1;
  const int32_t bucket = dropBucketOf(x, y);
  s.dropNext[slot] = s.dropHead[bucket];
  s.dropHead[bucket] = slot;
}

}  // namespace

void FastEngine::beginCoinPass(MachineState& m) {
  FastEngineScratch& s = m.engineWork.get();
  s.coinPassOpen = true;
  s.dropIndexMade = false;
}

void FastEngine::endCoinPass(MachineState& m) {
  if (FastEngineScratch* s = m.engineWork.made()) s->coinPassOpen = false;
}

void FastEngine::recordDropContacts(MachineState& m, int32_t t) {
  if (m.coinState[t] != OnField) return;  // only field coins are related here
  FastEngineScratch& s = m.engineWork.get();
  const int32_t tx = m.coinX[t];
  if (s.coinPassOpen) {
    // Within a coin pass: only the buckets of the places within reach.
    if (!s.dropIndexMade) makeDropIndex(s, m);
    const int32_t ty = m.coinY[t];
    forEachStretch(ty, kDropReachY, Scratch::kDropBandShift, [&](uint32_t band) {
      forEachStretch(tx, kDropReachX, Scratch::kDropColumnShift, [&](uint32_t column) {
        for (int32_t v = s.dropHead[dropBucket(column, band)]; v >= 0; v = s.dropNext[v]) {
          if (v != t) relateDropped(m, t, v);
        }
      });
    });
    indexFieldCoin(s, t, tx, ty);
    return;
  }
  // Outside a pass: one sweep over the pool's x values finds the slots within
  // kDropReachX of coin t in x (the rarest of the three conditions); only those
  // are looked at further.
  const uint32_t utx = static_cast<uint32_t>(tx);
  const int32_t* __restrict__ x = m.coinX.data();
  uint8_t* __restrict__ nearX = s.dropCandidate.data();
  for (int32_t v = 0; v < kCoinSlots; ++v) {
    nearX[v] = static_cast<uint32_t>(x[v]) - utx + kDropReachX <= 2u * kDropReachX;
  }
  for (int32_t base = 0; base < kCoinSlots; base += 8) {
    uint64_t eight;
    std::memcpy(&eight, nearX + base, sizeof eight);
    for (; eight; eight &= eight - 1) {
      const int32_t v = base + std::countr_zero(eight) / 8;
      if (v != t) relateDropped(m, t, v);
    }
  }
}

void FastEngine::clearContacts(MachineState& m, int32_t t) {
  const uint64_t before = m.contact.epoch();
  m.contact.clearSlot(t);
  // A machine with no working space yet has no notes to keep up.
  FastEngineScratch* s = m.engineWork.made();
  if (s == nullptr) return;
  for (SettledContacts& note : s->settledNotes) forgetSettledSlot(note, m.contact, before, t);
}
