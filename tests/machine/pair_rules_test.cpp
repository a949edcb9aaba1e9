// The rules by which coins push each other and are bound in pairs, checked
// on small hand-built fields against both engines.
#include <gtest/gtest.h>

#include "machine/coin_pass.h"
#include "machine/fast_engine.h"
#include "machine/machine_rand.h"
#include "machine/pusher.h"
#include "tests/machine/machine_test_support.h"
#include "tests/reference/reference_engine.h"

template <class Engine>
class PairRules : public ::testing::Test {};
using Engines = ::testing::Types<FastEngine, ReferenceEngine>;
TYPED_TEST_SUITE(PairRules, Engines);

TYPED_TEST(PairRules, OverlapWindowBounds) {
  // (dx, d) of coin 10 against coin 20, and whether the pair is pushed apart.
  const struct {
    int32_t dx, d;
    bool pushed;
  } cases[] = {{2, 0, true}, {-2, 0, true}, {3, 0, false}, {-3, 0, false},
               {0, 6, true}, {0, -6, true}, {0, 7, false}, {0, -7, false}};
  for (const auto& c : cases) {
    auto m = emptyMachine();
    putCoin(*m, 10, OnField, 150 + c.dx, 200 + c.d);
    putCoin(*m, 20, OnField, 150, 200);
    TypeParam::resolveOverlaps(*m, OnField, true);
    const bool moved = m->coinY[10] != 200 + c.d || m->coinY[20] != 200;
    EXPECT_EQ(moved, c.pushed) << "dx " << c.dx << " d " << c.d;
  }
}

TYPED_TEST(PairRules, PushApartCarriesTheChainOfTheLowerCoin) {
  // Level pair (d = 0): coin 10 moves 7, the coins behind coin 10 move 13.
  auto m = emptyMachine();
  putCoin(*m, 10, OnField, 150, 200);
  putCoin(*m, 20, OnField, 150, 200);
  putCoin(*m, 3, OnField, 100, 180);   // recorded behind 10 (lower slot: Behind)
  putCoin(*m, 30, OnField, 300, 170);  // recorded behind 10 (higher slot: Ahead)
  putCoin(*m, 40, OnField, 400, 170);  // recorded behind 20: not carried
  m->contact.set(3, 10, Behind);
  m->contact.set(10, 30, Ahead);
  m->contact.set(20, 40, Ahead);
  TypeParam::resolveOverlaps(*m, OnField, false);
  EXPECT_EQ(m->coinY[10], 207);
  EXPECT_EQ(m->coinY[20], 200);
  EXPECT_EQ(m->coinY[3], 193);
  EXPECT_EQ(m->coinY[30], 183);
  EXPECT_EQ(m->coinY[40], 170);

  // Coin i 3 behind coin k (d = -3): k moves 4, the chain of i (not of k) 10.
  auto n = emptyMachine();
  putCoin(*n, 10, OnField, 150, 197);
  putCoin(*n, 20, OnField, 150, 200);
  putCoin(*n, 3, OnField, 100, 180);
  putCoin(*n, 40, OnField, 400, 170);
  n->contact.set(3, 10, Behind);
  n->contact.set(20, 40, Ahead);
  TypeParam::resolveOverlaps(*n, OnField, false);
  EXPECT_EQ(n->coinY[10], 197);
  EXPECT_EQ(n->coinY[20], 204);
  EXPECT_EQ(n->coinY[3], 190);
  EXPECT_EQ(n->coinY[40], 170);
}

TYPED_TEST(PairRules, LaterPairsSeeThePlacesEarlierPushesLeft) {
  // The push of pair (5, 6) carries coins 30 and 31, recorded behind coin
  // 5, 13 forward: coin 30 comes within the gap of coin 10 (3 behind it),
  // coin 31 leaves the gap of coin 11 (3 ahead of it before, 10 behind it
  // now). Pairs are compared where the coins lie at their turn.
  auto m = emptyMachine();
  putCoin(*m, 5, OnField, 150, 200);
  putCoin(*m, 6, OnField, 150, 200);
  putCoin(*m, 10, OnField, 150, 300);
  putCoin(*m, 11, OnField, 160, 290);
  putCoin(*m, 30, OnField, 150, 284);
  putCoin(*m, 31, OnField, 160, 287);
  m->contact.set(5, 30, Ahead);
  m->contact.set(5, 31, Ahead);
  TypeParam::resolveOverlaps(*m, OnField, false);
  EXPECT_EQ(m->coinY[5], 207);
  EXPECT_EQ(m->coinY[6], 200);
  EXPECT_EQ(m->coinY[30], 297);
  EXPECT_EQ(m->coinY[31], 300);
  EXPECT_EQ(m->coinY[10], 304);  // pushed 7 - 3 ahead of coin 30
  EXPECT_EQ(m->coinY[11], 290);  // coin 31 is out of reach by its turn
}

TYPED_TEST(PairRules, RelatedPairsAreNeverPushedApart) {
  auto m = emptyMachine();
  putCoin(*m, 1, OnPusher, 150, 200);
  putCoin(*m, 2, OnPusher, 150, 200);
  m->contact.set(1, 2, Behind);
  TypeParam::resolveOverlaps(*m, OnPusher, false);
  EXPECT_EQ(m->coinY[1], 200);
  EXPECT_EQ(m->coinY[2], 200);
}

TYPED_TEST(PairRules, ChainExample) {
  auto m = emptyMachine();
  putCoin(*m, 5, OnField, 150, 200);
  putCoin(*m, 8, OnField, 150, 195);
  putCoin(*m, 20, OnField, 150, 196);
  m->contact.set(5, 8, Ahead);
  TypeParam::resolveOverlaps(*m, OnField, true);
  EXPECT_EQ(m->coinY[5], 203);
  EXPECT_EQ(m->coinY[8], 204);
  EXPECT_EQ(m->coinY[20], 196);
  EXPECT_EQ(m->machineRand, randAfter(1, 100));  // one field chain push: 100 bonus draws
}

TYPED_TEST(PairRules, OnlyCoinsInThePassStateTakePart) {
  auto m = emptyMachine();
  putCoin(*m, 1, OnField, 150, 200);
  putCoin(*m, 2, OnPusher, 150, 200);
  putCoin(*m, 3, Dropping, 150, 200);
  TypeParam::resolveOverlaps(*m, OnField, true);
  TypeParam::resolveOverlaps(*m, OnPusher, false);
  for (int32_t i : {1, 2, 3}) EXPECT_EQ(m->coinY[i], 200);
}

TYPED_TEST(PairRules, BonusRulesDrawAndHalve) {
  // Coin i a bonus coin, d = 0: one draw decides whether it moves (7 - d) / 2,
  // then the chain push takes one draw per bonus slot.
  auto m = emptyMachine();
  putCoin(*m, 4950, OnField, 150, 200);
  putCoin(*m, 4960, OnField, 150, 200);
  const uint32_t seed = seedWhereNextDraw(1, 1000, true);  // the move happens
  m->machineRand = seed;
  TypeParam::resolveOverlaps(*m, OnField, true);
  EXPECT_EQ(m->coinY[4950], 203);
  EXPECT_EQ(m->coinY[4960], 200);
  EXPECT_EQ(drawsBetween(seed, m->machineRand), 101);

  // In the k position a bonus coin ahead of coin i is always moved in full.
  auto n = emptyMachine();
  putCoin(*n, 4950, OnField, 150, 196);
  putCoin(*n, 4960, OnField, 150, 200);
  TypeParam::resolveOverlaps(*n, OnField, true);
  EXPECT_EQ(n->coinY[4960], 203);
  EXPECT_EQ(drawsBetween(1, n->machineRand), 100);

  // The deck pass applies no bonus rule and takes no draw.
  auto d = emptyMachine();
  putCoin(*d, 4950, OnPusher, 150, 200);
  putCoin(*d, 4960, OnPusher, 150, 200);
  TypeParam::resolveOverlaps(*d, OnPusher, false);
  EXPECT_EQ(d->coinY[4950], 207);
  EXPECT_EQ(d->machineRand, 1u);
}

TYPED_TEST(PairRules, RecordContactsWindowsAndEqualY) {
  // (dx, dy) of the lower slot minus the higher one, reach 6 and 12.
  const struct {
    int32_t reach, dx, dy;
    ContactRel expected;
  } cases[] = {{6, 0, 0, Ahead},       {6, 6, 6, Ahead},       {6, -6, -6, Behind},
               {6, 7, 0, Unrelated},   {6, -7, 0, Unrelated},  {6, 0, 7, Unrelated},
               {6, 0, -7, Unrelated},  {6, 0, -1, Behind},     {12, 12, 12, Ahead},
               {12, -12, -12, Behind}, {12, 13, 0, Unrelated}, {12, 0, -13, Unrelated}};
  for (const auto& c : cases) {
    auto m = emptyMachine();
    putCoin(*m, 7, OnField, 150 + c.dx, 200 + c.dy);
    putCoin(*m, 9, OnField, 150, 200);
    TypeParam::recordContacts(*m, OnField, kCoinSlots, c.reach);
    EXPECT_EQ(m->contact.get(7, 9), c.expected) << c.reach << " " << c.dx << " " << c.dy;
  }
}

TYPED_TEST(PairRules, RecordContactsKeepsExistingRelationsAndRespectsSlotCount) {
  auto m = emptyMachine();
  putCoin(*m, 1, OnPusher, 150, 300);
  putCoin(*m, 2, OnPusher, 150, 200);  // far apart now, but recorded earlier
  putCoin(*m, 150, OnPusher, 150, 300);
  putCoin(*m, 250, OnPusher, 150, 300);
  m->contact.set(1, 2, Behind);
  TypeParam::recordContacts(*m, OnPusher, 200, 12);
  EXPECT_EQ(m->contact.get(1, 2), Behind);
  EXPECT_EQ(m->contact.get(1, 150), Ahead);
  EXPECT_EQ(m->contact.get(1, 250), Unrelated);  // beyond the slot count
}

TYPED_TEST(PairRules, DropContactsRecordLevelPairsBehind) {
  const struct {
    int32_t dx, dy;
    ContactRel expected;
  } cases[] = {{0, 0, Behind},      {0, 12, Ahead},    {0, -12, Behind}, {0, 13, Unrelated},
               {0, -13, Unrelated}, {7, 0, Unrelated}, {-6, 1, Ahead},   {6, -1, Behind}};
  for (const auto& c : cases) {
    auto m = emptyMachine();
    putCoin(*m, 7, OnField, 150 + c.dx, 200 + c.dy);
    putCoin(*m, 9, OnField, 150, 200);
    putCoin(*m, 11, OnPusher, 150, 200);  // not on the field: never related
    TypeParam::recordDropContacts(*m, 9);
    EXPECT_EQ(m->contact.get(7, 9), c.expected) << c.dx << " " << c.dy;
    EXPECT_EQ(m->contact.get(9, 11), Unrelated);
  }
}

TYPED_TEST(PairRules, ClearContactsEmptiesRowAndColumn) {
  auto m = emptyMachine();
  m->contact.set(0, 4999, Ahead);
  m->contact.set(0, 10, Behind);
  m->contact.set(10, 20, Ahead);
  m->contact.set(5, 10, Ahead);
  m->contact.set(5, 20, Behind);
  TypeParam::clearContacts(*m, 10);
  EXPECT_EQ(m->contact.get(0, 10), Unrelated);
  EXPECT_EQ(m->contact.get(10, 20), Unrelated);
  EXPECT_EQ(m->contact.get(5, 10), Unrelated);
  EXPECT_EQ(m->contact.get(5, 20), Behind);
  TypeParam::clearContacts(*m, 0);
  EXPECT_EQ(m->contact.get(0, 4999), Unrelated);
  EXPECT_EQ(m->contact.get(5, 20), Behind);
  TypeParam::clearContacts(*m, 4999);
  EXPECT_EQ(m->contact.get(5, 20), Behind);
}

TYPED_TEST(PairRules, StrokeCycleAndShove) {
  auto m = emptyMachine();
  const int32_t strokes[] = {-2, -1, 0, 1, 0, -1, -2, -3, -4, -3, -2, -1, 0, 1, 0, -1, -2, -3, -4};
  const int32_t returning[] = {0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0};
  for (int t = 0; t < 19; ++t) {
    pusherStep<TypeParam>(*m);
    EXPECT_EQ(m->stroke, strokes[t]) << "tick " << t + 1;
    EXPECT_EQ(m->pusherReturning, returning[t]) << "tick " << t + 1;
  }
  // Field shove: at or behind the new face line -> onto it; one pixel ahead stays.
  auto f = emptyMachine();  // stroke -3: the advance makes the face machineY + 102 = 252
  putCoin(*f, 1, OnField, 100, 252);
  putCoin(*f, 2, OnField, 130, 1);
  putCoin(*f, 3, OnField, 160, 253);
  pusherStep<TypeParam>(*f);
  EXPECT_EQ(f->coinY[1], 252);
  EXPECT_EQ(f->coinY[2], 252);
  EXPECT_EQ(f->coinY[3], 253);
}

TYPED_TEST(PairRules, DeckRideBackStopsAtTheBackWall) {
  auto m = emptyMachine();
  m->pusherReturning = 1;
  m->stroke = 1;
  const int32_t back = 175;
  putCoin(*m, 1, OnPusher, 100, back + 3);
  putCoin(*m, 2, OnPusher, 130, back + 8);
  putCoin(*m, 3, OnPusher, 160, back + 9);
  pusherStep<TypeParam>(*m);
  EXPECT_EQ(m->coinY[1], back);
  EXPECT_EQ(m->coinY[2], back);
  EXPECT_EQ(m->coinY[3], back + 1);
  EXPECT_EQ(m->machineRand, 1u);  // a return step draws nothing
}

TYPED_TEST(PairRules, DropContactsInTheCoinPassSeeOnlyNearFieldCoins) {
  // A coin dropping off the deck (stroke -3: deck edge 229) among field coins
  // near it and far away by multiples of 256 in x and 512 in y (where an
  // index bucketed by place modulo some count could alias).
  auto m = emptyMachine();
  putCoin(*m, 50, OnPusher, 150, 229);
  putCoin(*m, 10, OnField, 153, 235);         // 3 to the right, 6 ahead: related
  putCoin(*m, 11, OnField, 150 + 1024, 229);  // same y, 1024 to the right
  putCoin(*m, 12, OnField, 150 - 1024, 232);
  putCoin(*m, 13, OnField, 150 + 1027, 229);
  putCoin(*m, 14, OnField, 150 + 256, 229);
  putCoin(*m, 15, OnField, 150, 229 - 512);
  putCoin(*m, 16, OnField, 150 + 256, 229 - 1024);
  putCoin(*m, 17, OnField, 150 - 6, 229 - 12);  // at the window's corner: related
  putCoin(*m, 18, OnField, 150 + 7, 229);       // one column past the window
  putCoin(*m, 19, OnField, 150, 229 + 13);      // one row past the window
  putCoin(*m, 60, OnField, 156, 241);           // a later slot, 12 ahead: related
  putCoin(*m, 61, OnPusher, 150, 229);          // drops later in the same pass
  coinPass<TypeParam>(*m, testOutput());
  EXPECT_EQ(m->contact.get(10, 50), Ahead);
  for (const int32_t far : {11, 12, 13, 14, 15, 16, 18, 19}) {
    EXPECT_EQ(m->contact.get(far, 50), Unrelated) << "slot " << far;
    EXPECT_EQ(m->contact.get(far, 61), Unrelated) << "slot " << far;
  }
  EXPECT_EQ(m->contact.get(17, 50), Behind);
  EXPECT_EQ(m->contact.get(50, 60), Behind);
  EXPECT_EQ(m->contact.get(50, 61), Behind);  // level pair, recorded by 61's drop
}
