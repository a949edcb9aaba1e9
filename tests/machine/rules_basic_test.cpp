// The random source, set-up, insertion and the shower.
#include <gtest/gtest.h>

#include "machine/insertion.h"
#include "machine/machine_rand.h"
#include "tests/machine/machine_test_support.h"
#include "tests/reference/game_tick.h"

TEST(MachineRand, FirstDrawsAndRemainders) {
  auto m = emptyMachine();
  // Exact values in exact order: the other tests' seeds and draw counts rest on this sequence.
  for (int32_t expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(machineRand(*m), expected);
  // Each starts beyond the far end of the range, so the first drift replaces both.
  int32_t lo = 100, hi = -100;
  for (int n = 0; n < 20000; ++n) {
    // The remainder runs from 0 to 20, the drift from -10 to 10. The many rounds are there so that
    // both ends turn up.
    const int32_t drift = machineRand(*m) % 21 - 10;
    lo = std::min(lo, drift);
    hi = std::max(hi, drift);
    // 0 to 78, which added to 160 gives the 160 to 238 the shower test below allows for x.
    const int32_t r = machineRand(*m) % 79;
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 78);
  }
  EXPECT_EQ(lo, -10);
  EXPECT_EQ(hi, 10);
}

TEST(Setup, LaysOutTheFirstCoins) {
  auto m = emptyMachine();
  setupMachine(*m);
  EXPECT_EQ(m->credits, 10);
  EXPECT_EQ(m->reelPos, 0);
  EXPECT_EQ(m->reelRow, 2);
  EXPECT_EQ(m->stroke, -3);
  EXPECT_EQ(m->reelCell, (CanvasRect{140, 84, 157, 101}));
  EXPECT_EQ(m->lampCell, (CanvasRect{142, 73, 157, 88}));
  const struct {
    int32_t slot, x, y;
  } places[] = {{0, 161, 261}, {1, 214, 244}, {2, 249, 268}, {100, 145, 191}, {199, 154, 192}};
  for (const auto& p : places) {
    EXPECT_EQ(m->coinX[p.slot], p.x) << "slot " << p.slot;
    EXPECT_EQ(m->coinY[p.slot], p.y) << "slot " << p.slot;
  }
  // Slots 0 to 199 hold the first coins, all on the pusher; only the second hundred is held to a y
  // from 175 to 254.
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    ASSERT_EQ(m->coinState[i], i < 200 ? OnPusher : Free) << i;
    if (i >= 100 && i < 200) {
      ASSERT_GE(m->coinY[i], 175);
      ASSERT_LE(m->coinY[i], 254);
    }
  }
  EXPECT_EQ(m->machineRand, randAfter(1, 400));  // setup takes the program's first 400 draws
}

TEST(Setup, RecordsContactsWithinTwelvePixels) {
  auto m = emptyMachine();
  setupMachine(*m);
  for (int32_t j = 0; j < 200; ++j) {
    // Each pair is looked up once, lower slot first, and the relation is that of j to k.
    for (int32_t k = j + 1; k < 200; ++k) {
      const int32_t dx = m->coinX[j] - m->coinX[k], dy = m->coinY[j] - m->coinY[k];
      ContactRel expected = Unrelated;
      // An equal y counts as Ahead, so the two ranges of dy do not overlap. Slots 100 at (145,
      // 191) and 199 at (154, 192) give dx -9 and dy -1, which is Behind.
      if (dx >= -12 && dx <= 12 && dy >= 0 && dy <= 12) expected = Ahead;
      if (dx >= -12 && dx <= 12 && dy >= -12 && dy <= -1) expected = Behind;
      ASSERT_EQ(m->contact.get(j, k), expected) << j << "," << k;
    }
  }
}

TEST(Setup, FirstTickPutsTheFrontCoinsOnTheField) {
  auto m = emptyMachine();
  setupMachine(*m);
  tick(*m, testCanvas(), testOutput());
  // Setup left these hundred on the pusher, so it is the tick that moves them.
  for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(m->coinState[i], OnField) << i;
}

TEST(DropCoin, KeysAndCredits) {
  auto m = emptyMachine();
  m->credits = 1;
  // Keys other than left and right return 0 and cost nothing, even with a credit to spend.
  for (int32_t key : {0x26, 0x28, 0x41, 0x20}) EXPECT_EQ(dropCoin(*m, key, testOutput()), 0);
  EXPECT_EQ(m->credits, 1);
  dropCoin(*m, kVkRight, testOutput());
  EXPECT_EQ(m->credits, 0);
  EXPECT_EQ(m->coinState[0], Dropping);
  EXPECT_EQ(m->coinX[0], 238);
  EXPECT_EQ(m->coinY[0], 10);
  EXPECT_EQ(m->coinVy[0], 0);
  dropCoin(*m, kVkLeft, testOutput());  // no credit left
  EXPECT_EQ(m->coinState[1], Free);
  m->credits = 5;
  dropCoin(*m, kVkLeft, testOutput());
  EXPECT_EQ(m->coinX[1], 160);
  // Still the start state, so a player's key presses do not shift the random results that follow.
  EXPECT_EQ(m->machineRand, 1u);  // dropping takes no draw
}

TEST(DropCoin, ReusesTheLowestFreeSlot) {
  auto m = emptyMachine();
  m->credits = 3;
  for (int32_t i = 0; i < 10; ++i) putCoin(*m, i, OnField, 150, 200);
  m->coinState[5] = Free;
  // A speed left over from the slot's last coin; the new coin must start from rest.
  m->coinVy[5] = 42;
  dropCoin(*m, kVkRight, testOutput());
  EXPECT_EQ(m->coinState[5], Dropping);
  EXPECT_EQ(m->coinVy[5], 0);
}

TEST(DropCoin, WithEveryNormalSlotInPlayTheCreditIsKept) {
  auto m = emptyMachine();
  m->credits = 4;
  // Fills the normal slots only. The bonus slots stay free, and a key must neither use them nor
  // take a credit for a coin it could not place.
  for (int32_t i = 0; i < kBonusFirst; ++i) putCoin(*m, i, OnField, 150, 200);
  dropCoin(*m, kVkRight, testOutput());
  dropCoin(*m, kVkLeft, testOutput());
  EXPECT_EQ(m->credits, 4);
  for (int32_t i = kBonusFirst; i < kCoinSlots; ++i) ASSERT_EQ(m->coinState[i], Free);
}

TEST(Shower, FiftyCoinsPerTickIntoTheLowestFreeSlots) {
  auto m = emptyMachine();
  m->showerCoins = 300;
  // 300 coins at 50 a tick last six ticks.
  for (int expectedLeft : {250, 200, 150, 100, 50, 0}) {
    const uint32_t before = m->machineRand;
    showerStep(*m, testOutput());
    EXPECT_EQ(m->showerCoins, expectedLeft);
    // One draw per coin, for its x.
    EXPECT_EQ(drawsBetween(before, m->machineRand), 50);
  }
  for (int32_t i = 0; i < 300; ++i) {
    ASSERT_EQ(m->coinState[i], Dropping);
    ASSERT_EQ(m->coinY[i], 10);
    ASSERT_GE(m->coinX[i], 160);
    ASSERT_LE(m->coinX[i], 238);
  }
  // Six ticks of 50 filled slots 0 to 299 with no gap, so the next one is untouched.
  EXPECT_EQ(m->coinState[300], Free);
  const uint32_t before = m->machineRand;
  showerStep(*m, testOutput());  // nothing due: no coin, no draw
  EXPECT_EQ(m->machineRand, before);
  EXPECT_EQ(m->coinState[300], Free);
}

TEST(Shower, LostCoinsTakeNoDraw) {
  auto m = emptyMachine();
  // Leaves only slots 0 to 19 free for a tick that owes 50 coins.
  for (int32_t i = 20; i < kBonusFirst; ++i) putCoin(*m, i, OnField, 150, 200);
  m->showerCoins = 50;
  const uint32_t before = m->machineRand;
  showerStep(*m, testOutput());
  EXPECT_EQ(drawsBetween(before, m->machineRand), 20);
  // The 30 coins without a slot are gone, not carried over to the next tick.
  EXPECT_EQ(m->showerCoins, 0);
  for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(m->coinState[i], Dropping);
}
