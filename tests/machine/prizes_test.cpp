// The gate, the reel and its prizes, the lamp meter, the magic and clean events.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "catalog/cues.h"
#include "catalog/geometry.h"
#include "machine/trace.h"
#include "prizes/clean.h"
#include "prizes/gate_reel.h"
#include "prizes/lamps.h"
#include "prizes/magic.h"
#include "tests/machine/machine_test_support.h"

namespace {
// Reads whatever the one shared output holds at this moment, so a test that expects an exact list
// clears that output before the steps it measures.
std::vector<std::string> cuesPlayed() {
  return cueFileNames(testOutput().cues());
}
}  // namespace

// The gate moves 12 per step, up to 144 on the twelfth step and back to 0 on the twenty-fourth.
// The twenty-fifth value, 12 again, shows that it turns round at 0 and does not go negative.
TEST(Gate, OffsetsOverTwentyFiveTicks) {
  auto m = emptyMachine();
  const int32_t expected[] = {12,  24,  36, 48, 60, 72, 84, 96, 108, 120, 132, 144, 132,
                              120, 108, 96, 84, 72, 60, 48, 36, 24,  12,  0,   12};
  for (int32_t offset : expected) {
    gateStep(*m);
    EXPECT_EQ(m->gateOffset, offset);
  }
  // The largest offset the geometry names is the one the gate reaches.
  EXPECT_EQ(*std::max_element(std::begin(expected), std::end(expected)), kGateMaxOffset);
}

TEST(Reel, SpinsOneCellPerTickAndWrapsFromSeven) {
  auto m = emptyMachine();
  m->reelSpinning = 1;
  m->reelPos = 7;
  // A state whose next draw lets the reel run on, so the outcome does not hang on chance.
  m->machineRand = seedWhereNextDraw(1, 20, false);
  testOutput().clear();
  reelStep(*m, testOutput());
  EXPECT_EQ(m->reelSpinning, 1);
  EXPECT_EQ(m->reelPos, 0);
  EXPECT_EQ(cuesPlayed(), std::vector<std::string>{cueFile(CueId::ReelSpin)});
  // A reel that is not spinning must leave the generator alone: a draw here would shift each later
  // random result of the machine.
  auto idle = emptyMachine();
  reelStep(*idle, testOutput());
  EXPECT_EQ(idle->machineRand, 1u);
  EXPECT_EQ(idle->reelPos, 0);
}

TEST(Reel, StopAwardsThePrizeOfTheCellReached) {
  const uint32_t seed = seedWhereNextDraw(1, 20, true);  // the reel stops at once
  // The reel moves before it stops, so starting from each of the eight cells reaches each cell
  // once: from 7 it stops at 0.
  for (int32_t from = 0; from < 8; ++from) {
    auto m = emptyMachine();
    m->reelSpinning = 1;
    m->reelPos = from;
    m->machineRand = seed;
    // A shower still under way. A shower prize replaces the 250 with 50, where adding would give
    // 300.
    m->showerCoins = 250;
    testOutput().clear();
    reelStep(*m, testOutput());
    const int32_t pos = (from + 1) % 8;
    EXPECT_EQ(m->reelPos, pos);
    EXPECT_EQ(m->reelSpinning, 0);
    EXPECT_EQ(cuesPlayed(),
              (std::vector<std::string>{cueFile(CueId::ReelSpin), cueFile(CueId::ReelStop)}));
    const bool shower = pos == 0 || pos == 5 || pos == 7;
    EXPECT_EQ(m->showerCoins, shower ? 50 : 250) << pos;
    EXPECT_EQ(m->magicPending, pos == 2 ? 1 : 0);
    EXPECT_EQ(m->cleanPending, pos == 3 ? 1 : 0);
    // Cell 1 gives two lamp steps, cells 4 and 6 one. The meter starts at 2, so cell 1 leaves it
    // at 4, well short of a goal.
    const int32_t lampSteps = pos == 1 ? 2 : (pos == 4 || pos == 6) ? 1 : 0;
    EXPECT_EQ(m->lampCount, 2 + lampSteps) << pos;
  }
}

TEST(Lamps, GoalsAndTwoStepPrizes) {
  auto m = emptyMachine();
  testOutput().clear();
  // Counts the steps that return false; the step that reaches the goal ends the loop uncounted,
  // hence the + 1 below.
  int steps = 0;
  while (!lampStep(*m, testOutput())) ++steps;
  EXPECT_EQ(steps + 1, 14);  // from the start state (2, 0)
  EXPECT_EQ(m->showerCoins, 300);
  EXPECT_EQ(cuesPlayed(), std::vector<std::string>{cueFile(CueId::Goal)});
  steps = 0;
  while (!lampStep(*m, testOutput())) ++steps;
  // The goal put the meter back to (0, 0), so this is a whole round: two rows of eight counts. The
  // first round began at count 2 and took 14.
  EXPECT_EQ(steps + 1, 16);

  // Two-step prizes (reel cell 1) from (count, row).
  const struct {
    // From (7, 1) the first step is the goal and the second is not taken, else the meter would end
    // at (1, 0). From (6, 1) the second step is the goal. From (7, 0) the count wraps into row 1
    // and goes on to 1.
    int32_t count, row, endCount, endRow;
    bool goal;
  } cases[] = {{7, 1, 0, 0, true}, {6, 1, 0, 0, true}, {7, 0, 1, 1, false}, {3, 0, 5, 0, false}};
  for (const auto& c : cases) {
    auto n = emptyMachine();
    n->lampCount = c.count;
    n->lampRow = c.row;
    // A goal sets the shower to 300 and does not add to it, which would give 450.
    n->showerCoins = 150;
    reelPrize(*n, 1, testOutput());
    EXPECT_EQ(n->lampCount, c.endCount);
    EXPECT_EQ(n->lampRow, c.endRow);
    EXPECT_EQ(n->showerCoins, c.goal ? 300 : 150);
  }
}

TEST(Magic, TenTicksThenTwoBonusCoins) {
  auto m = emptyMachine();
  m->magicPending = 1;
  for (int t = 0; t < 10; ++t) {
    testOutput().clear();
    const uint32_t before = m->machineRand;
    magicStep(*m, testOutput());
    // The step that takes up the pending event already counts as a tick, so the timer reads 9
    // after it and 0 after the tenth.
    EXPECT_EQ(m->magicTimer, 9 - t);
    EXPECT_EQ(cuesPlayed().size(), t == 9 ? 1u : 0u);
    EXPECT_EQ(drawsBetween(before, m->machineRand), t == 9 ? 2 : 0);
  }
  for (int32_t j : {4900, 4901}) {
    EXPECT_EQ(m->coinState[j], OnField);
    EXPECT_EQ(m->coinY[j], 1);
    EXPECT_GE(m->coinX[j], 107);
    EXPECT_LE(m->coinX[j], 286);
  }
  EXPECT_EQ(m->coinState[4902], Free);

  // With one free bonus slot: one coin, one draw; with none: the cue only.
  auto full = emptyMachine();
  // Fills slots 4900 to 4998, leaving 4999 as the one free bonus slot.
  for (int32_t j = 4900; j < 4999; ++j) putCoin(*full, j, OnField, 150, 300);
  full->magicTimer = 1;
  magicStep(*full, testOutput());
  EXPECT_EQ(full->coinState[4999], OnField);
  EXPECT_EQ(drawsBetween(1, full->machineRand), 1);
  full->magicTimer = 1;
  testOutput().clear();
  magicStep(*full, testOutput());
  // Counted from the start state 1 again, so a total still at 1 means the second step drew
  // nothing.
  EXPECT_EQ(drawsBetween(1, full->machineRand), 1);
  EXPECT_EQ(cuesPlayed(), std::vector<std::string>{cueFile(CueId::Magic)});
}

TEST(Clean, TheTwentyThreeTicksOfTheSweep) {
  auto m = emptyMachine();
  m->cleanPending = 1;
  int cues = 0, sweeps = 0;
  for (int t = 1; t <= 23; ++t) {
    // Put back each time because a sweep may have freed it. With exactly one coin on the field, a
    // sweep tick takes exactly one draw.
    putCoin(*m, 0, OnField, 150, 300);  // one field coin to sweep at every tick
    testOutput().clear();
    const uint32_t before = m->machineRand;
    cleanStep(*m, testOutput());
    // The timer falls by 2 a tick, from 44 after the first to 0 after the last.
    const int32_t v = 46 - 2 * t;
    EXPECT_EQ(m->cleanTimer, v);
    // The ticks that leave the timer at 40, 30, 20, 10 and 0.
    const bool silent = t == 3 || t == 8 || t == 13 || t == 18 || t == 23;
    EXPECT_EQ(cuesPlayed().size(), silent ? 0u : 1u) << t;
    // Timer values 34 down to 12.
    const bool sweep = t >= 6 && t <= 17;
    EXPECT_EQ(drawsBetween(before, m->machineRand), sweep ? 1 : 0) << t;
    cues += !silent;
    sweeps += sweep;
  }
  EXPECT_EQ(cues, 18);
  EXPECT_EQ(sweeps, 12);
  const uint32_t before = m->machineRand;
  cleanStep(*m, testOutput());
  EXPECT_EQ(m->machineRand, before);
}

TEST(Clean, SweptCoinsKeepPositionAndRelations) {
  auto m = emptyMachine();
  for (int32_t i = 0; i < 200; ++i) putCoin(*m, i, OnField, 150, 300);
  putCoin(*m, 300, OnPusher, 150, 200);
  putCoin(*m, 301, Dropping, 150, 20);
  m->contact.set(0, 1, Ahead);
  m->cleanTimer = 30;  // v = 28: a sweep tick
  cleanStep(*m, testOutput());
  int swept = 0;
  for (int32_t i = 0; i < 200; ++i) swept += m->coinState[i] == Free;
  // Each field coin is swept or spared by its own draw, so only loose bounds are checked; the
  // fixed start state makes the count repeatable.
  EXPECT_GT(swept, 10);
  EXPECT_LT(swept, 90);
  // One draw for each of the 200 field coins, none for the pusher coin or the dropping one.
  EXPECT_EQ(drawsBetween(1, m->machineRand), 200);
  EXPECT_EQ(m->coinState[300], OnPusher);
  EXPECT_EQ(m->coinState[301], Dropping);
  // Sweeping changes a coin's state alone: its place and contact entries stay as they were,
  // whether or not this coin was taken.
  EXPECT_EQ(m->coinY[0], 300);
  EXPECT_EQ(m->contact.get(0, 1), Ahead);
}
