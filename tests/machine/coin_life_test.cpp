// The coin pass: falling, the gate, landing, the drop off the deck, payout.
#include <gtest/gtest.h>

#include "machine/coin_pass.h"
#include "machine/fast_engine.h"
#include "machine/trace.h"
#include "tests/machine/machine_test_support.h"

namespace {
void runCoinPass(MachineState& m) {
  testOutput().clear();
  coinPass<FastEngine>(m, testOutput());
}

std::vector<std::string> cuesPlayed() {
  return cueFileNames(testOutput().cues());
}
}  // namespace

TEST(CoinPass, FallHeightsWithoutPauses) {
  auto m = emptyMachine();
  m->gateOffset = 144;  // the gate is away from the chute
  putCoin(*m, 0, Dropping, 238, 10);
  const int32_t heights[] = {-134, -122, -104, -80, -50, -14, 28};
  for (int32_t n = 0; n < 7; ++n) {
    // No pause while at or above the drift line: make every pause draw non-zero.
    if (m->coinY[0] <= 84) m->machineRand = seedWhereNextDraw(m->machineRand, 5, false);
    runCoinPass(*m);
    m->coinX[0] = 238;  // ignore the drift here
    EXPECT_EQ(m->coinY[0], 150 + heights[n]) << "falling tick " << n + 1;
    EXPECT_EQ(m->coinState[0], n < 6 ? Dropping : OnPusher);
  }
}

TEST(CoinPass, PauseAndDriftOnlyAtOrAboveTheDriftLine) {
  auto atLine = emptyMachine();
  putCoin(*atLine, 0, Dropping, 200, 84);
  atLine->machineRand = seedWhereNextDraw(1, 5, true);  // it pauses
  const uint32_t before = atLine->machineRand;
  runCoinPass(*atLine);
  EXPECT_EQ(atLine->coinY[0], 84);
  EXPECT_EQ(atLine->coinVy[0], 0);
  EXPECT_EQ(drawsBetween(before, atLine->machineRand), 2);  // pause + drift

  auto below = emptyMachine();
  putCoin(*below, 0, Dropping, 200, 85, 6);
  runCoinPass(*below);
  EXPECT_EQ(below->coinY[0], 97);
  EXPECT_EQ(below->coinX[0], 200);
  EXPECT_EQ(below->machineRand, 1u);
}

TEST(CoinPass, InGateBounds) {
  auto m = emptyMachine();
  for (int32_t g : {0, 12, 144}) {
    m->gateOffset = g;
    const int32_t x0 = 100 + g;
    EXPECT_TRUE(inGate(*m, x0 + 26, 136));
    EXPECT_TRUE(inGate(*m, x0 + 36, 136));
    EXPECT_FALSE(inGate(*m, x0 + 25, 136));
    EXPECT_FALSE(inGate(*m, x0 + 37, 136));
    EXPECT_FALSE(inGate(*m, x0 + 30, 125));
    EXPECT_FALSE(inGate(*m, x0 + 30, 165));
    EXPECT_TRUE(inGate(*m, x0 + 30, 126));
    EXPECT_TRUE(inGate(*m, x0 + 30, 164));
  }
}

TEST(CoinPass, GateCatchFreesTheSlotAndSpinsTheReel) {
  auto m = emptyMachine();
  m->gateOffset = 12;
  m->reelSpinning = 1;
  m->credits = 3;
  putCoin(*m, 7, Dropping, 100 + 12 + 30, 150 - 50, 30);  // next y: -50 + 36 = -14
  m->contact.set(3, 7, Behind);
  runCoinPass(*m);
  EXPECT_EQ(m->coinY[7], 136);
  EXPECT_EQ(m->coinState[7], Free);
  EXPECT_EQ(m->reelSpinning, 1);
  EXPECT_EQ(m->credits, 3);
  EXPECT_EQ(m->contact.get(3, 7), Behind);  // a caught coin keeps its relations
  EXPECT_EQ(cuesPlayed(), std::vector<std::string>{"in.wav"});
}

TEST(CoinPass, DeckEdgeAndPayoutLine) {
  auto m = emptyMachine();  // stroke -3: deck edge at 150 + 79 = 229
  putCoin(*m, 1, OnPusher, 150, 228);
  putCoin(*m, 2, OnPusher, 170, 229);
  putCoin(*m, 3, OnField, 190, 343);
  putCoin(*m, 4, OnField, 210, 344);
  putCoin(*m, 4899, OnField, 230, 400);
  putCoin(*m, 4900, OnField, 250, 400);
  m->contact.set(4, 9, Ahead);
  m->credits = 0;
  runCoinPass(*m);
  EXPECT_EQ(m->coinState[1], OnPusher);
  EXPECT_EQ(m->coinState[2], OnField);
  EXPECT_EQ(m->coinState[3], OnField);
  EXPECT_EQ(m->coinState[4], Free);
  EXPECT_EQ(m->coinState[4899], Free);
  EXPECT_EQ(m->coinState[4900], Free);
  EXPECT_EQ(m->credits, 1 + 1 + 50);
  EXPECT_EQ(m->contact.get(4, 9), Unrelated);
  EXPECT_EQ(cuesPlayed(), (std::vector<std::string>{"coin.wav", "coin.wav", "coin2.wav"}));
  EXPECT_EQ(drawsBetween(1, m->machineRand), 3);  // one tray draw per payout
  EXPECT_EQ(m->coinY[4], 344);                    // a paid slot keeps its place
}

TEST(CoinPass, DeckCoinAlreadyBeyondThePayoutLinePaysInTheSameVisit) {
  auto m = emptyMachine();
  putCoin(*m, 0, OnPusher, 150, 400);
  runCoinPass(*m);
  EXPECT_EQ(m->coinState[0], Free);
  EXPECT_EQ(m->credits, 1);
}
