// The tick's output: the events of small hand-built machines, the record a
// key's coin and the next tick share, and over a long scripted run the
// events agree with what the machine did and with the cues.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/refill.h"
#include "graphics/sprite_cache.h"
#include "machine/coin_pass.h"
#include "machine/fast_engine.h"
#include "machine/insertion.h"
#include "machine/trace.h"
#include "prizes/gate_reel.h"
#include "prizes/lamps.h"
#include "prizes/magic.h"
#include "tests/machine/machine_test_support.h"
#include "tests/reference/game_tick.h"

void PrintTo(const TickEvent& e, std::ostream* out) {
  *out << "{kind " << int{static_cast<uint8_t>(e.kind)} << ", chute "
       << int{static_cast<uint8_t>(e.chute)} << ", prize " << int{static_cast<uint8_t>(e.prize)}
       << ", slot " << e.slot << ", x " << e.x << ", value " << e.value << "}";
}

namespace {

TickEvent placed(int32_t slot, Chute chute, int32_t x) {
  return {TickEventKind::CoinPlaced, chute, Prize{}, slot, x, 0};
}
TickEvent paid(int32_t slot, int32_t x, int32_t value) {
  return {TickEventKind::CoinPaid, Chute{}, Prize{}, slot, x, value};
}
TickEvent caught(int32_t slot, int32_t x) {
  return {TickEventKind::GateCatch, Chute{}, Prize{}, slot, x, 0};
}
TickEvent prize(Prize p, int32_t cell) {
  return {TickEventKind::PrizeStarted, Chute{}, p, -1, 0, cell};
}
TickEvent goal() {
  return {TickEventKind::GoalReached, Chute{}, Prize{}, -1, 0, 0};
}
TickEvent bonus(int32_t slot, int32_t x) {
  return {TickEventKind::BonusCoinPlaced, Chute{}, Prize{}, slot, x, 0};
}

std::vector<TickEvent> events(const TickOutput& out) {
  return {out.events().begin(), out.events().end()};
}
std::vector<std::string> cues(const TickOutput& out) {
  return cueFileNames(out.cues());
}

// One step of a hand-built machine into a cleared output, and what it must
// leave there.
struct StepCase {
  const char* name;
  void (*build)(MachineState&);
  void (*step)(MachineState&, TickOutput&);
  std::vector<TickEvent> events;
  std::vector<std::string> cues;
};

void coinPassStep(MachineState& m, TickOutput& out) {
  coinPass<FastEngine>(m, out);
}

const StepCase kStepCases[] = {
    {"the right key drops into the lowest free slot",
     [](MachineState& m) {
       m.credits = 2;
       putCoin(m, 0, OnField, 150, 200);
     },
     [](MachineState& m, TickOutput& out) { dropCoin(m, kVkRight, out); },
     {placed(1, Chute::Right, 238)},
     {}},
    {"the left key, then a key that drops nothing",
     [](MachineState& m) { m.credits = 1; },
     [](MachineState& m, TickOutput& out) {
       dropCoin(m, kVkLeft, out);
       dropCoin(m, 0x26, out);
       dropCoin(m, kVkRight, out);  // no credit left
     },
     {placed(0, Chute::Left, 160)},
     {}},
    {"with every normal slot in play a key places nothing",
     [](MachineState& m) {
       m.credits = 5;
       for (int32_t i = 0; i < kBonusFirst; ++i) putCoin(m, i, OnField, 150, 200);
     },
     [](MachineState& m, TickOutput& out) { dropCoin(m, kVkLeft, out); },
     {},
     {}},
    {"the shower fills the free slots in turn",
     [](MachineState& m) {
       m.showerCoins = 2;
       putCoin(m, 0, OnField, 150, 200);
       putCoin(m, 2, OnField, 150, 200);
       for (int32_t i = 4; i < kBonusFirst; ++i) putCoin(m, i, OnField, 150, 200);
     },
     [](MachineState& m, TickOutput& out) { showerStep(m, out); },
     // Two free slots for the tick's fifty coins; the shower's draws are
     // taken from the start state 1.
     {placed(1, Chute::Shower, 160 + drawOf(randAfter(1, 1)) % kShowerSpread),
      placed(3, Chute::Shower, 160 + drawOf(randAfter(1, 2)) % kShowerSpread)},
     {}},
    {"coins beyond the payout line pay with their slot, x and value",
     [](MachineState& m) {
       putCoin(m, 3, OnField, 190, 343);  // on the line: stays
       putCoin(m, 4, OnField, 210, 344);
       putCoin(m, 4899, OnField, 230, 400);
       putCoin(m, 4900, OnField, 250, 400);  // a bonus coin
       putCoin(m, 20, OnPusher, 170, 400);   // off the deck and paid in one visit
     },
     coinPassStep,
     {paid(4, 210, 1), paid(20, 170, 1), paid(4899, 230, 1), paid(4900, 250, 50)},
     {"coin.wav", "coin.wav", "coin.wav", "coin2.wav"}},
    {"the gate catches a falling coin where it is",
     [](MachineState& m) {
       m.gateOffset = 12;
       putCoin(m, 7, Dropping, 100 + 12 + 30, 150 - 50, 30);
     },
     coinPassStep,
     {caught(7, 142)},
     {"in.wav"}},
    {"a reel that keeps spinning starts no prize",
     [](MachineState& m) {
       m.reelSpinning = 1;
       m.machineRand = seedWhereNextDraw(1, 20, false);
     },
     [](MachineState& m, TickOutput& out) { reelStep(m, out); },
     {},
     {"s.wav"}},
    {"the two-lamp prize reaches the goal with its first step",
     [](MachineState& m) {
       m.reelSpinning = 1;
       m.reelPos = 0;  // stops at cell 1
       m.lampCount = 7;
       m.lampRow = 1;
       m.machineRand = seedWhereNextDraw(1, 20, true);
     },
     [](MachineState& m, TickOutput& out) { reelStep(m, out); },
     {prize(Prize::TwoLamps, 1), goal()},
     {"s.wav", "stop.wav", "goal.wav"}},
    {"the lamp meter's last step is the goal",
     [](MachineState& m) {
       m.lampCount = 7;
       m.lampRow = 1;
     },
     [](MachineState& m, TickOutput& out) { lampStep(m, out); },
     {goal()},
     {"goal.wav"}},
    {"the magic event's last tick places two bonus coins",
     [](MachineState& m) { m.magicTimer = 1; },
     [](MachineState& m, TickOutput& out) { magicStep(m, out); },
     {bonus(4900, 107 + drawOf(randAfter(1, 1)) % 180),
      bonus(4901, 107 + drawOf(randAfter(1, 2)) % 180)},
     {"magic.wav"}},
    {"with one free bonus slot the magic event places one coin",
     [](MachineState& m) {
       m.magicTimer = 1;
       for (int32_t j = kBonusFirst; j < kCoinSlots; ++j) putCoin(m, j, OnField, 150, 300);
       m.coinState[4950] = Free;
     },
     [](MachineState& m, TickOutput& out) { magicStep(m, out); },
     {bonus(4950, 107 + drawOf(randAfter(1, 1)) % 180)},
     {"magic.wav"}},
};

void PrintTo(const StepCase& c, std::ostream* out) {
  *out << c.name;
}

class StepEvents : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepEvents, AreThoseTheStepIssued) {
  const StepCase& c = GetParam();
  auto m = emptyMachine();
  c.build(*m);
  TickOutput& out = testOutput();
  out.clear();
  c.step(*m, out);
  EXPECT_EQ(events(out), c.events);
  EXPECT_EQ(cues(out), c.cues);
}

INSTANTIATE_TEST_SUITE_P(Steps, StepEvents, ::testing::ValuesIn(kStepCases));

// Every cell the reel can stop at starts its prize, and only that one.
TEST(TickOutput, EachReelCellStartsItsPrize) {
  const Prize expected[] = {Prize::Shower, Prize::TwoLamps, Prize::Magic, Prize::Clean,
                            Prize::Lamp,   Prize::Shower,   Prize::Lamp,  Prize::Shower};
  for (int32_t from = 0; from < kReelCells; ++from) {
    auto m = emptyMachine();
    m->reelSpinning = 1;
    m->reelPos = from;
    m->machineRand = seedWhereNextDraw(1, 20, true);
    TickOutput& out = testOutput();
    out.clear();
    reelStep(*m, out);
    const int32_t cell = (from + 1) % kReelCells;
    EXPECT_EQ(events(out), std::vector<TickEvent>{prize(expected[cell], cell)}) << cell;
  }
}

// A key's coin opens the record of the coming tick, which keeps it first;
// the tick after that starts a record of its own.
TEST(TickOutput, AKeysCoinGoesIntoTheComingTicksRecord) {
  auto m = emptyMachine();
  setupMachine(*m);
  m->credits = 3;
  TickOutput& out = testOutput();
  out.clear();
  m->reelSpinning = 1;  // the tick issues a cue
  m->machineRand = seedWhereNextDraw(m->machineRand, 20, false);
  tick(*m, testCanvas(), out);
  const std::vector<std::string> firstCues = cues(out);
  ASSERT_FALSE(firstCues.empty());
  dropCoin(*m, 0x41, out);  // no coin: the tick's record stays
  EXPECT_EQ(cues(out), firstCues);
  const int32_t slot = findFreeNormalSlot(*m);
  dropCoin(*m, kVkRight, out);
  dropCoin(*m, kVkLeft, out);
  EXPECT_TRUE(out.cues().empty());
  EXPECT_EQ(events(out), (std::vector<TickEvent>{placed(slot, Chute::Right, 238),
                                                 placed(slot + 1, Chute::Left, 160)}));
  tick(*m, testCanvas(), out);
  ASSERT_GE(out.events().size(), 2u);
  EXPECT_EQ(out.events()[0], placed(slot, Chute::Right, 238));
  EXPECT_EQ(out.events()[1], placed(slot + 1, Chute::Left, 160));
  tick(*m, testCanvas(), out);
  EXPECT_TRUE(std::none_of(out.events().begin(), out.events().end(), [](const TickEvent& e) {
    return e.kind == TickEventKind::CoinPlaced && e.chute != Chute::Shower;
  }));
}

TEST(TickOutput, AppendsPastItsBoundsAreDropped) {
  const auto out = std::make_unique<TickOutput>();
  for (size_t n = 0; n < kMaxTickCues + 3; ++n) out->cue(CueId::Payout);
  for (size_t n = 0; n < kMaxTickEvents + 3; ++n) out->goalReached();
  EXPECT_EQ(out->cues().size(), kMaxTickCues);
  EXPECT_EQ(out->events().size(), kMaxTickEvents);
  out->clear();
  EXPECT_TRUE(out->cues().empty());
  EXPECT_TRUE(out->events().empty());
}

int32_t countOf(std::span<const CueId> cues, CueId id) {
  return static_cast<int32_t>(std::count(cues.begin(), cues.end(), id));
}

// A scripted run through every kind of event: keys, showers, the reel's
// prizes, goals, magic and clean. Each tick's events must agree with the
// machine before and after it and with the tick's cues.
TEST(TickOutput, EventsAgreeWithTheMachineAndTheCues) {
  auto m = emptyMachine();
  setupMachine(*m);
  m->credits = 200;
  auto before = std::make_unique<MachineState>();
  TickOutput& out = testOutput();
  out.clear();
  int32_t seen[7] = {};
  for (int32_t n = 1; n <= 600; ++n) {
    if (n % 5 == 0) dropCoin(*m, n % 10 == 0 ? kVkLeft : kVkRight, out);
    if (n % 97 == 0) m->reelSpinning = 1;
    if (n % 150 == 20) {  // one step short of the goal
      m->lampCount = 7;
      m->lampRow = 1;
      m->reelSpinning = 1;
    }
    if (n == 200) m->magicPending = 1;
    if (n == 300) m->cleanPending = 1;
    *before = *m;
    {
      const SpriteFrame frame;
      tick(*m, testCanvas(), out);
    }
    SCOPED_TRACE("tick " + std::to_string(n));
    int32_t credited = 0, payouts = 0, bonusPayouts = 0;
    int32_t catches = 0, prizes = 0, goals = 0, bonusCoins = 0;
    for (const TickEvent& e : out.events()) {
      ++seen[static_cast<size_t>(e.kind)];
      switch (e.kind) {
        case TickEventKind::CoinPlaced:
          // Keys placed theirs before the tick, the shower places its own in it.
          ASSERT_LT(e.slot, kBonusFirst);
          if (e.chute == Chute::Shower) {
            ASSERT_EQ(before->coinState[e.slot], Free);
            ASSERT_GE(e.x, 160);
            ASSERT_LT(e.x, 160 + kShowerSpread);
          } else {
            ASSERT_EQ(before->coinState[e.slot], Dropping);
            ASSERT_EQ(e.x, before->coinX[e.slot]);
          }
          break;
        case TickEventKind::CoinPaid:
          ASSERT_EQ(e.value, isBonusSlot(e.slot) ? 50 : 1);
          // A paid slot keeps its place, unless the magic event fills it again.
          if (m->coinState[e.slot] == Free) {
            ASSERT_EQ(e.x, m->coinX[e.slot]);
          }
          if (!isBonusSlot(e.slot)) {
            ASSERT_EQ(m->coinState[e.slot], Free);
          }
          credited += e.value;
          (isBonusSlot(e.slot) ? bonusPayouts : payouts) += 1;
          break;
        case TickEventKind::GateCatch:
          ASSERT_EQ(m->coinState[e.slot], Free);
          ASSERT_EQ(e.x, m->coinX[e.slot]);
          ++catches;
          break;
        case TickEventKind::PrizeStarted:
          ASSERT_EQ(e.value, m->reelPos);
          ++prizes;
          break;
        case TickEventKind::GoalReached:
          ASSERT_EQ(m->lampRow, 0);
          ++goals;
          break;
        case TickEventKind::BonusCoinPlaced:
          ASSERT_TRUE(isBonusSlot(e.slot));
          ASSERT_EQ(e.x, m->coinX[e.slot]);
          ++bonusCoins;
          break;
        case TickEventKind::MedalsRefilled:
          FAIL() << "the script gives no refills";
      }
    }
    ASSERT_EQ(m->credits - before->credits, credited);
    const std::span<const CueId> c = out.cues();
    ASSERT_EQ(countOf(c, CueId::Payout), payouts);
    ASSERT_EQ(countOf(c, CueId::BonusPayout), bonusPayouts);
    ASSERT_EQ(countOf(c, CueId::GateCatch), catches);
    ASSERT_EQ(countOf(c, CueId::ReelStop), prizes);
    ASSERT_EQ(countOf(c, CueId::Goal), goals);
    ASSERT_LE(bonusCoins, 2);
    if (bonusCoins > 0) {
      ASSERT_EQ(countOf(c, CueId::Magic), 1);
    }
  }
  // The script met every kind of event.
  for (int32_t kind = 0; kind < 6; ++kind) EXPECT_GT(seen[kind], 0) << "event kind " << kind;
}

std::vector<FrameCoin> coinsOf(const CoinRun& run) {
  std::vector<FrameCoin> coins;
  for (size_t n = 0; n < run.size(); ++n) coins.push_back(run[n]);
  return coins;
}

// The frame list: runs of coins split by other operations, bounds, texts,
// and a list that is not drawing takes nothing.
TEST(FrameList, HoldsRunsOfCoinsBetweenOperationsUpToItsBounds) {
  const auto frame = std::make_unique<FrameList>();
  frame->clearBlack();
  frame->coin(1, 2, true);
  frame->coin(3, 4, false);
  frame->sprite(SpriteId::Magic, 5, 6);
  frame->coin(7, 8, true);
  frame->text(0, 0, "0123456789012345678901234567890123456789");
  ASSERT_EQ(frame->ops().size(), 5u);
  EXPECT_EQ(frame->ops()[1].kind, DrawOpKind::Coins);
  EXPECT_EQ(coinsOf(frame->run(1)), (std::vector<FrameCoin>{{1, 2, true}, {3, 4, false}}));
  EXPECT_EQ(frame->ops()[2].a, spriteFiles(SpriteId::Magic).width);
  EXPECT_EQ(coinsOf(frame->run(3)), (std::vector<FrameCoin>{{7, 8, true}}));
  EXPECT_EQ(std::string(frame->text(frame->ops()[4].text)), "0123456789012345678901234567890");

  frame->reset();
  for (size_t n = 0; n < FrameList::kMaxCoins + 3; ++n) frame->coin(0, 0, false);
  for (size_t n = 0; n < FrameList::kMaxOps + 3; ++n) frame->line(0, 0, 1, 1);
  EXPECT_EQ(frame->coins().size(), FrameList::kMaxCoins);
  EXPECT_EQ(frame->ops().size(), FrameList::kMaxOps);
  EXPECT_EQ(frame->run(0).size(), FrameList::kMaxCoins);

  frame->reset();
  frame->drawing = false;
  frame->clearBlack();
  frame->coin(1, 1, true);
  frame->text(0, 0, "x");
  BackdropSprite back;
  frame->backdrop({&back, 1});
  EXPECT_TRUE(frame->ops().empty());
  EXPECT_TRUE(frame->coins().empty());
  EXPECT_TRUE(frame->backdrop().empty());
}

// A paid coin goes into the frame on a tray row drawn from the generator,
// one draw, whether or not the frame is drawing; the draw's value is in the
// list, so drawing it takes none.
TEST(FrameList, APaidCoinsTrayRowIsDecidedByTheTick) {
  for (const bool drawing : {true, false}) {
    auto m = emptyMachine();
    m->machineRand = 12345;
    putCoin(*m, 7, OnField, 100, payoutLine(*m) + 1);
    const auto out = std::make_unique<TickOutput>();
    out->frame.drawing = drawing;
    coinPass<FastEngine>(*m, *out);
    EXPECT_EQ(m->machineRand, randAfter(12345, 1)) << "drawing " << drawing;
    if (drawing) {
      const int32_t row = drawOf(randAfter(12345, 1)) % kTrayRows;
      EXPECT_EQ(coinsOf(out->frame.coins()),
                (std::vector<FrameCoin>{{100, payoutLine(*m) + row, false}}));
    } else {
      EXPECT_TRUE(out->frame.coins().empty());
    }
  }
}

}  // namespace

// A refill adds its medals at once, capped at the machine's most, and is the
// first event of the coming tick's record, before the coins keys placed
// after it and the tick's own events; a count out of range does nothing.
TEST(Refill, MedalsComeFirstInTheComingTickAndAreCapped) {
  auto m = std::make_unique<MachineState>();
  setupMachine(*m);
  const auto out = std::make_unique<TickOutput>();
  tick(*m, testCanvas(), *out);
  const int32_t credits = m->credits;
  refillMedals(*m, 3, *out);
  EXPECT_EQ(m->credits, credits + 3);
  dropCoin(*m, kVkLeft, *out);
  tick(*m, testCanvas(), *out);
  ASSERT_GE(out->events().size(), 2u);
  EXPECT_EQ(out->events()[0], (TickEvent{TickEventKind::MedalsRefilled, Chute{}, Prize{}, -1, 0, 3}));
  EXPECT_EQ(out->events()[1].kind, TickEventKind::CoinPlaced);
  EXPECT_EQ(medalsRefilled(out->events()), 3);
  const std::string line = traceLine(*m, 2, {});
  EXPECT_EQ(withRefillField(line, out->events()),
            line.substr(0, line.rfind(" hash=")) + " refill=3" + line.substr(line.rfind(" hash=")));
  tick(*m, testCanvas(), *out);
  EXPECT_EQ(medalsRefilled(out->events()), 0);
  EXPECT_EQ(withRefillField(line, out->events()), line);  // a tick without one: as it was

  for (const int32_t bad : {0, -1, INT32_MIN, kMaxRefillMedals + 1}) {
    const int32_t before = m->credits;
    refillMedals(*m, bad, *out);
    EXPECT_EQ(m->credits, before) << bad;
  }
  m->credits = kMaxCredits - 2;
  refillMedals(*m, 5);
  EXPECT_EQ(m->credits, kMaxCredits);
  refillMedals(*m, kMaxRefillMedals);
  EXPECT_EQ(m->credits, kMaxCredits);
}
