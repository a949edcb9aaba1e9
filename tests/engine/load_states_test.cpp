// The loaded machines: the same on every load, filled as their names say,
// and valid machines between two ticks.
#include "replay/load_states.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/engine/invariants.h"
#include "tests/engine/machine_compare.h"

namespace {

int32_t inPlay(const MachineState& m) {
  int32_t count = 0;
  for (int32_t s : m.coinState) count += s != Free;
  return count;
}

TEST(LoadStates, UnknownNameIsRefused) {
  auto m = std::make_unique<MachineState>();
  EXPECT_FALSE(loadMachine(*m, "crowded"));
  EXPECT_FALSE(loadMachine(*m, ""));
}

TEST(LoadStates, AreTheSameOnEveryLoadAndValid) {
  auto a = std::make_unique<MachineState>();
  auto b = std::make_unique<MachineState>();
  for (const char* name : {"busy", "full"}) {
    ASSERT_TRUE(loadMachine(*a, name));
    b->coinY.fill(7);  // a used machine is loaded over completely
    b->contact.set(3, 4000, Behind);
    ASSERT_TRUE(loadMachine(*b, name));
    EXPECT_EQ(machineDifference(*a, *b), "") << name;
    EXPECT_EQ(stateViolation(*a), "") << name;
    EXPECT_EQ(relationViolation(*a), "") << name;
    EXPECT_EQ(a->stroke, -3) << name;
    EXPECT_EQ(a->credits, 10) << name;
  }
}

TEST(LoadStates, BusyHoldsAboutAThousandCoins) {
  auto m = std::make_unique<MachineState>();
  ASSERT_TRUE(loadMachine(*m, "busy"));
  EXPECT_GE(inPlay(*m), 950);
  EXPECT_LE(inPlay(*m), 1050);
}

TEST(LoadStates, FullHasEverySlotInPlaceAndRelated) {
  auto m = std::make_unique<MachineState>();
  ASSERT_TRUE(loadMachine(*m, "full"));
  int32_t count[5] = {};
  int32_t related = 0;
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    const int32_t s = m->coinState[i];
    ++count[s];
    const int32_t x = m->coinX[i] - m->machineX;
    const int32_t y = m->coinY[i] - m->machineY;
    if (s == Dropping) {
      EXPECT_TRUE(y >= -140 && y <= 20 && (y + 140) % 6 == 0) << i;
      // y = spawnY + 3·n·(n+1) with speed 6·n.
      const int32_t n = m->coinVy[i] / 6;
      EXPECT_EQ(y, -140 + 3 * n * (n + 1)) << i;
    } else if (s == OnPusher) {
      EXPECT_TRUE(x >= 16 && x <= 185 && y >= 25 && y < 8 * m->stroke + 103) << i;
    } else {
      EXPECT_TRUE(x >= 16 && x <= 185 && y >= 8 * m->stroke + 118 && y <= 193) << i;
    }
    if (isBonusSlot(i)) {
      EXPECT_EQ(s, OnField) << i;
    }
  }
  m->contact.forEachRelation([&](int32_t, int32_t, ContactRel) { ++related; });
  EXPECT_EQ(count[Free], 0);
  EXPECT_GT(count[Dropping], 1500);
  EXPECT_GT(count[OnPusher], 1500);
  EXPECT_GT(count[OnField], 500);
  EXPECT_GT(related, 5000);
}

}  // namespace
