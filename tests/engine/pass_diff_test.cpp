// Single passes of the fast engine against the reference one on random
// hand-built machines (see random_machine.h): both engines start from copies
// of one machine and must leave exactly the same coins, relations and random
// state.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "graphics/canvas.h"
#include "machine/coin_pass.h"
#include "machine/fast_engine.h"
#include "machine/pusher.h"
#include "tests/engine/machine_compare.h"
#include "tests/engine/random_machine.h"
#include "tests/reference/reference_engine.h"

namespace {

enum class Pass {
  ResolveFieldBonus,
  ResolveFieldPlain,
  ResolveDeck,
  RecordSetUp,      // slots 0..199, reach 12, deck then field
  RecordAfterStep,  // all slots, reach 6, one state
  RecordWide,       // all slots, reach 12, one state
  DropContacts,
  ClearContacts,
  ChainPush,
  PusherStep,
  CoinPass,
};

struct PassCase {
  const char* name;
  Pass pass;
  int32_t cases;  // in an optimised build; a tenth of them otherwise
};

// The passes over all slot pairs cost the reference tens of milliseconds,
// so they get fewer cases than the row and column passes.
const PassCase kPasses[] = {
    {"ResolveFieldBonus", Pass::ResolveFieldBonus, 50},
    {"ResolveFieldPlain", Pass::ResolveFieldPlain, 50},
    {"ResolveDeck", Pass::ResolveDeck, 50},
    {"RecordSetUp", Pass::RecordSetUp, 200},
    {"RecordAfterStep", Pass::RecordAfterStep, 60},
    {"RecordWide", Pass::RecordWide, 50},
    {"DropContacts", Pass::DropContacts, 200},
    {"ClearContacts", Pass::ClearContacts, 200},
    {"ChainPush", Pass::ChainPush, 200},
    {"PusherStep", Pass::PusherStep, 30},
    {"CoinPass", Pass::CoinPass, 200},
};

#ifdef NDEBUG
constexpr int32_t kCaseDivisor = 1;
#else
constexpr int32_t kCaseDivisor = 10;
#endif

// The arguments of one pass, drawn once for both engines.
struct PassArguments {
  int32_t state = OnField;
  std::vector<int32_t> slots;  // the t of each drop or clear call; i of a chain push
  int32_t step = 7;
  bool bonusRules = false;
};

// May also set the machine's random state where the pass needs a draw of 0.
PassArguments argumentsFor(Pass pass, MachineState& m, std::mt19937& g) {
  PassArguments a;
  a.state = g() % 2 == 0 ? OnField : OnPusher;
  a.bonusRules = g() % 2 == 0;
  a.step = 7 + static_cast<int32_t>(g() % 7);
  if (pass == Pass::DropContacts) {
    // Several drops in a row, as when a coin pass drops many deck coins.
    for (int n = 0; n < 6; ++n) {
      if (const int32_t t = randomSlotIn(m, OnField, g); t >= 0) a.slots.push_back(t);
    }
  } else if (pass == Pass::ClearContacts) {
    a.slots = {0, kCoinSlots - 1};
    for (int n = 0; n < 4; ++n) a.slots.push_back(static_cast<int32_t>(g() % kCoinSlots));
    for (int n = 0; n < 2; ++n) {
      if (const int32_t t = randomSlotIn(m, OnField, g); t >= 0) a.slots.push_back(t);
    }
  } else if (pass == Pass::ChainPush) {
    // Mostly a coin with a bonus coin in the pass's state recorded behind
    // it, under the bonus rules, with a generator state whose draw for that
    // bonus slot is 0: the bonus coin moves half the step.
    std::vector<std::pair<int32_t, int32_t>> bonusChains;  // (i, bonus slot behind i)
    for (int32_t i = 0; i < kCoinSlots; ++i) {
      const uint64_t* behind = m.contact.behindRow(i);
      for (int32_t b = kBonusFirst; b < kCoinSlots; ++b) {
        const int32_t state = m.coinState[b];
        if (((behind[b >> 6] >> (b & 63)) & 1u) && (state == OnField || state == OnPusher)) {
          bonusChains.emplace_back(i, b);
        }
      }
    }
    if (!bonusChains.empty() && g() % 4 != 0) {
      const auto [i, b] = bonusChains[g() % bonusChains.size()];
      a.slots.push_back(i);
      a.state = m.coinState[b];
      a.bonusRules = true;
      m.machineRand = stateWithZeroDraw(g, b - kBonusFirst + 1);
    } else {
      a.slots.push_back(static_cast<int32_t>(g() % kCoinSlots));
    }
  }
  return a;
}

template <class Engine>
void runPass(Pass pass, const PassArguments& a, MachineState& m, TickOutput& out) {
  switch (pass) {
    case Pass::ResolveFieldBonus:
      Engine::resolveOverlaps(m, OnField, true);
      break;
    case Pass::ResolveFieldPlain:
      Engine::resolveOverlaps(m, OnField, false);
      break;
    case Pass::ResolveDeck:
      Engine::resolveOverlaps(m, OnPusher, a.bonusRules);
      break;
    case Pass::RecordSetUp:
      Engine::recordContacts(m, OnPusher, 200, 12);
      Engine::recordContacts(m, OnField, 200, 12);
      break;
    case Pass::RecordAfterStep:
      Engine::recordContacts(m, a.state, kCoinSlots, 6);
      break;
    case Pass::RecordWide:
      Engine::recordContacts(m, a.state, kCoinSlots, 12);
      break;
    case Pass::DropContacts:
      for (int32_t t : a.slots) Engine::recordDropContacts(m, t);
      break;
    case Pass::ClearContacts:
      for (int32_t t : a.slots) Engine::clearContacts(m, t);
      break;
    case Pass::ChainPush:
      Engine::chainPush(m, a.slots[0], a.step, a.state, a.bonusRules);
      break;
    case Pass::PusherStep:
      pusherStep<Engine>(m);
      break;
    case Pass::CoinPass:
      coinPass<Engine>(m, out);
      break;
  }
}

// Did a bonus coin move? Evidence that the draws of the bonus rules hit 0.
bool bonusCoinMoved(const MachineState& before, const MachineState& after) {
  for (int32_t i = kBonusFirst; i < kCoinSlots; ++i) {
    if (before.coinY[i] != after.coinY[i]) return true;
  }
  return false;
}

// Names the pass in test output.
void PrintTo(const PassCase& c, std::ostream* out) {
  *out << c.name;
}

class PassDiff : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassDiff, FastEngineLeavesWhatTheReferenceLeaves) {
  const PassCase& c = GetParam();
  auto start = std::make_unique<MachineState>();
  auto reference = std::make_unique<MachineState>();
  auto fast = std::make_unique<MachineState>();
  const auto referenceOut = std::make_unique<TickOutput>();
  const auto fastOut = std::make_unique<TickOutput>();
  int32_t changed = 0;
  int32_t bonusMoves = 0;
  int32_t farChanged = 0;
  const int32_t cases = std::max(c.cases / kCaseDivisor, 8);
  for (int32_t n = 0; n < cases; ++n) {
    // Each case has its own seed, so a failing one can be rerun alone.
    const uint32_t seed =
        static_cast<uint32_t>(n) * 7919u + static_cast<uint32_t>(c.pass) * 104729u + 1u;
    std::mt19937 g(seed);
    const RandomMachineInfo info = randomMachine(*start, g);
    const PassArguments arguments = argumentsFor(c.pass, *start, g);
    *reference = *start;
    *fast = *start;
    referenceOut->clear();
    fastOut->clear();
    runPass<ReferenceEngine>(c.pass, arguments, *reference, *referenceOut);
    runPass<FastEngine>(c.pass, arguments, *fast, *fastOut);
    ASSERT_EQ(machineDifference(*reference, *fast), "")
        << c.name << " case " << n << " seed " << seed;
    ASSERT_EQ(outputDifference(*referenceOut, *fastOut), "")
        << c.name << " case " << n << " seed " << seed;
    const bool moved = !machineDifference(*start, *reference).empty();
    changed += moved;
    farChanged += moved && info.farApart;
    bonusMoves += bonusCoinMoved(*start, *reference);
  }
  // The machines must give the pass work to do, or the comparison proves little.
  EXPECT_GT(changed, cases / 3) << c.name;
  // About one machine in seven has far-apart coins: only the full-size runs of
  // optimised builds are sure to meet some.
  if (cases >= 50 && c.pass != Pass::ClearContacts && c.pass != Pass::DropContacts &&
      c.pass != Pass::ChainPush) {
    EXPECT_GT(farChanged, 0) << c.name << ": no case with coins far apart did anything";
  }
  if (c.pass == Pass::ResolveFieldBonus || c.pass == Pass::ChainPush) {
    EXPECT_GT(bonusMoves, 0) << "no draw of the bonus rules hit 0";
  }
}

// The pusher's loops over every slot move a coin only in the state each
// step carries: a coin of each state, wide apart in x, at the pusher face,
// behind it and just ahead of it, and on and near the deck's back wall.
TEST(PusherLoops, MoveOnlyTheCoinsOfTheirState) {
  struct Expect {
    int32_t state;
    bool shoved;  // onto the face by an advance step
    bool rides;   // with the deck, both ways
  };
  const Expect expects[] = {{Free, false, false},
                            {Dropping, false, false},
                            {OnPusher, false, true},
                            {OnField, true, false},
                            {PaidOut, false, false}};
  auto advance = std::make_unique<MachineState>();
  auto back = std::make_unique<MachineState>();
  back->stroke = 1;
  back->pusherReturning = 1;
  auto probe = std::make_unique<MachineState>();  // a machine is too big for a thread's stack
  probe->stroke = advance->stroke + 1;
  const int32_t face = fieldLine(*probe);
  const int32_t wall = deckBack(*back);
  const int32_t offsets[] = {-30, -1, 0, 1, 9};  // from the face, and from the wall
  int32_t slot = 0;
  for (const Expect& e : expects) {
    for (const int32_t offset : offsets) {
      for (MachineState* m : {advance.get(), back.get()}) {
        m->coinState[slot] = e.state;
        m->coinX[slot] = 40 * slot;
        m->coinY[slot] = (m == advance.get() ? face : wall) + offset;
      }
      ++slot;
    }
  }
  pusherStep<FastEngine>(*advance);
  pusherStep<FastEngine>(*back);
  slot = 0;
  for (const Expect& e : expects) {
    for (const int32_t offset : offsets) {
      const int32_t shoved = e.shoved && offset <= 0 ? face : face + offset;
      EXPECT_EQ(advance->coinY[slot], e.rides ? shoved + 8 : shoved)
          << "state " << e.state << " offset " << offset;
      const int32_t rideBack = e.rides ? std::max(wall + offset - 8, wall) : wall + offset;
      EXPECT_EQ(back->coinY[slot], rideBack) << "state " << e.state << " offset " << offset;
      ++slot;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Passes, PassDiff, ::testing::ValuesIn(kPasses),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
