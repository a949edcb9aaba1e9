#include "tests/engine/random_machine.h"

#include <array>
#include <memory>
#include <vector>

#include "machine/machine_rand.h"

namespace {

int32_t uniform(std::mt19937& g, int32_t low, int32_t high) {
  return std::uniform_int_distribution<int32_t>(low, high)(g);
}
bool chance(std::mt19937& g, int32_t percent) {
  return uniform(g, 0, 99) < percent;
}

// Offsets on and just beyond every window edge of the pair rules: 2 and 3
// (overlaps, x), 6 and 7 (overlaps, y; recording, reach 6), 12 and 13
// (recording, reach 12; drops, y), and level.
constexpr std::array<int32_t, 15> kEdges = {-13, -12, -7, -6, -3, -2, -1, 0, 1, 2, 3, 6, 7, 12, 13};

// The generator state `n` draws before `state` (the draw step inverted).
uint32_t stepsBack(uint32_t state, int32_t n) {
  // Newton's iteration for the multiplier's inverse modulo 2^32.
  uint32_t inverse = kRandMultiplier;
  for (int i = 0; i < 5; ++i) inverse *= 2u - kRandMultiplier * inverse;
  for (int32_t i = 0; i < n; ++i) state = (state - kRandIncrement) * inverse;
  return state;
}

}  // namespace

uint32_t stateWithZeroDraw(std::mt19937& g, int32_t n) {
  uint32_t state = static_cast<uint32_t>(g());
  for (;;) {
    const uint32_t next = nextRandom(state);
    if (drawOf(next) % 1000 == 0) break;
    state = next;
  }
  return stepsBack(state, n - 1);
}

namespace {

int32_t randomState(std::mt19937& g, int32_t slot) {
  const int32_t pick = uniform(g, 0, 99);
  if (slot >= kBonusFirst) return pick < 85 ? OnField : Free;
  if (pick < 40) return OnField;
  if (pick < 75) return OnPusher;
  if (pick < 88) return Dropping;
  return Free;  // a slot left with its last coin's place (and relations)
}

}  // namespace

RandomMachineInfo randomMachine(MachineState& m, std::mt19937& g) {
  std::destroy_at(&m);
  std::construct_at(&m);
  RandomMachineInfo info;

  // Where the coins go: a small dense heap, the machine's own area, or a
  // wide strip.
  const int32_t layout = uniform(g, 0, 2);
  const int32_t width = layout == 0 ? uniform(g, 4, 40) : layout == 1 ? 170 : 900;
  const int32_t height = layout == 0 ? uniform(g, 4, 40) : layout == 1 ? 200 : 300;
  const int32_t originX = uniform(g, -50, 300);
  const int32_t originY = uniform(g, -50, 300);
  const int32_t coinCount = uniform(g, 2, chance(g, 20) ? 1200 : 250);

  // Which slots: anywhere, packed at the bottom (within 0..199 for the
  // set-up recording), or among the bonus slots.
  const int32_t slotRange = uniform(g, 0, 3);
  auto pickSlot = [&]() {
    switch (slotRange) {
      case 0:
        return uniform(g, 0, kCoinSlots - 1);
      case 1:
        return uniform(g, 0, 199);
      case 2:
        return uniform(g, kBonusFirst - 60, kCoinSlots - 1);
      default:
        return chance(g, 50) ? uniform(g, 0, 400) : uniform(g, kBonusFirst, kCoinSlots - 1);
    }
  };

  std::vector<int32_t> placed;
  for (int32_t n = 0; n < coinCount; ++n) {
    const int32_t slot = pickSlot();
    int32_t x = originX + uniform(g, 0, width);
    int32_t y = originY + uniform(g, 0, height);
    if (!placed.empty() && chance(g, 45)) {
      // Next to an earlier coin, on or beside a window edge, or right on it.
      const int32_t other = placed[uniform(g, 0, static_cast<int32_t>(placed.size()) - 1)];
      const bool same = chance(g, 15);
      x = m.coinX[other] +
          (same ? 0 : kEdges[uniform(g, 0, static_cast<int32_t>(kEdges.size()) - 1)]);
      y = m.coinY[other] +
          (same ? 0 : kEdges[uniform(g, 0, static_cast<int32_t>(kEdges.size()) - 1)]);
    }
    m.coinState[slot] = randomState(g, slot);
    m.coinX[slot] = x;
    m.coinY[slot] = y;
    m.coinVy[slot] = 6 * uniform(g, 0, 6);
    placed.push_back(slot);
  }
  if (chance(g, 15)) {
    // A few coins beyond the reach of a position index.
    info.farApart = true;
    for (int32_t n = uniform(g, 1, 4); n > 0; --n) {
      const int32_t slot = placed[uniform(g, 0, static_cast<int32_t>(placed.size()) - 1)];
      m.coinX[slot] += (chance(g, 50) ? 1 : -1) * uniform(g, 70000, 1000000);
      if (chance(g, 50)) m.coinY[slot] += (chance(g, 50) ? 1 : -1) * uniform(g, 70000, 1000000);
    }
  }

  // Relations already there: between coins in play, and with slots whose
  // coin has left (the new coin of such a slot inherits them).
  const int32_t relations = uniform(g, 0, chance(g, 30) ? 2000 : 100);
  for (int32_t n = 0; n < relations; ++n) {
    const int32_t a = placed[uniform(g, 0, static_cast<int32_t>(placed.size()) - 1)];
    const int32_t b = chance(g, 70) ? placed[uniform(g, 0, static_cast<int32_t>(placed.size()) - 1)]
                                    : uniform(g, 0, kCoinSlots - 1);
    if (a == b) continue;
    m.contact.set(std::min(a, b), std::max(a, b), chance(g, 50) ? Behind : Ahead);
  }

  m.stroke = uniform(g, -4, 1);
  m.pusherReturning = uniform(g, 0, 1);
  m.gateOffset = 12 * uniform(g, 0, 12);
  m.credits = uniform(g, 0, 100);
  // Draws that hit 0 early, where the bonus rules read them, or anywhere.
  m.machineRand =
      chance(g, 70) ? stateWithZeroDraw(g, uniform(g, 1, 250)) : static_cast<uint32_t>(g());
  return info;
}

int32_t randomSlotIn(const MachineState& m, int32_t state, std::mt19937& g) {
  std::vector<int32_t> slots;
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    if (m.coinState[i] == state) slots.push_back(i);
  }
  if (slots.empty()) return -1;
  return slots[uniform(g, 0, static_cast<int32_t>(slots.size()) - 1)];
}
