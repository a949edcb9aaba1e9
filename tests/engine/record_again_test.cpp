// A record pass after an earlier one of the same state, with the machine
// changed in between: the fast engine may look only around the coins the
// changes touched (its note of settled coins), and must still relate exactly
// the pairs the reference relates. Each kind of change is tried on many
// random machines; both engines see the same first pass, the same changes
// and the same second pass. An overlap pass after the changes is held
// against the reference too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "machine/fast_engine.h"
#include "machine/pair_rules.h"
#include "machine/settled_contacts.h"
#include "tests/engine/machine_compare.h"
#include "tests/engine/random_machine.h"
#include "tests/reference/reference_engine.h"

namespace {

int32_t uniform(std::mt19937& g, int32_t low, int32_t high) {
  return std::uniform_int_distribution<int32_t>(low, high)(g);
}

// The changes between the two passes, drawn once and applied to both
// machines. `clear` is the engine's clearContacts, so a change made through
// the engine goes through the engine under test.
using Change = std::function<void(MachineState&, void (*clear)(MachineState&, int32_t))>;

std::vector<int32_t> slotsIn(const MachineState& m, int32_t state) {
  std::vector<int32_t> slots;
  for (int32_t i = 0; i < kCoinSlots; ++i) {
    if (m.coinState[i] == state) slots.push_back(i);
  }
  return slots;
}

// Every coin of the state moves by dy, as the deck does with the pusher.
Change rideBy(int32_t state, int32_t dy) {
  return [=](MachineState& m, auto) {
    for (int32_t i = 0; i < kCoinSlots; ++i) m.coinY[i] += m.coinState[i] == state ? dy : 0;
  };
}

// A few coins of the state moved by the window edges' distances.
Change nudgeSome(const MachineState& m, int32_t state, std::mt19937& g, int32_t count) {
  static constexpr int32_t kSteps[] = {-7, -6, -1, 1, 6, 7, 13};
  std::vector<int32_t> slots = slotsIn(m, state);
  std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>> moves;
  for (int32_t n = 0; n < count && !slots.empty(); ++n) {
    const int32_t slot = slots[uniform(g, 0, static_cast<int32_t>(slots.size()) - 1)];
    const bool inX = uniform(g, 0, 2) == 0;
    const int32_t step = kSteps[uniform(g, 0, 6)];
    moves.push_back({slot, {inX ? step : 0, inX ? 0 : step}});
  }
  return [=](MachineState& target, auto) {
    for (const auto& [slot, d] : moves) {
      target.coinX[slot] += d.first;
      target.coinY[slot] += d.second;
    }
  };
}

// Coins of other states (or Free slots with their last places) join the
// state.
Change coinsJoin(const MachineState& m, int32_t state, std::mt19937& g) {
  std::vector<int32_t> joining;
  for (int32_t n = 0; n < 20; ++n) {
    const int32_t slot = uniform(g, 0, kCoinSlots - 1);
    if (m.coinState[slot] != state) joining.push_back(slot);
  }
  return [=](MachineState& target, auto) {
    for (const int32_t slot : joining) target.coinState[slot] = state;
  };
}

// Some coins leave the state, the others ride, and the ones that left come
// back where they were: no longer where they lay among the others.
Change leaveRideReturn(const MachineState& m, int32_t state, std::mt19937& g) {
  std::vector<int32_t> leaving;
  std::vector<int32_t> slots = slotsIn(m, state);
  for (int32_t n = 0; n < 20 && !slots.empty(); ++n) {
    leaving.push_back(slots[uniform(g, 0, static_cast<int32_t>(slots.size()) - 1)]);
  }
  return [=](MachineState& target, auto clear) {
    for (const int32_t slot : leaving) target.coinState[slot] = Dropping;
    rideBy(state, 8)(target, clear);
    for (const int32_t slot : leaving) target.coinState[slot] = state;
  };
}

// Relations of the state's coins removed: pairs set Unrelated on the table,
// slots cleared through the engine or on the table, or the whole table. The
// pairs are some relations of random coins of the state (often left from
// before, with a far coin or one of another state: the second pass leaves
// them unrelated) and some the first pass made (both coins in the state and
// within reach), which the second pass must relate again. Without the latter,
// most small machines would remove no relation a pass restores.
enum class Removal { PairUnrelated, ThroughEngine, OnTable, WholeTable };
Change removeRelations(const MachineState& m, int32_t state, std::mt19937& g, Removal how) {
  std::vector<int32_t> slots = slotsIn(m, state);
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (int32_t n = 0; n < 8 && slots.size() >= 2; ++n) {
    const int32_t j = slots[uniform(g, 0, static_cast<int32_t>(slots.size()) - 1)];
    // A partner related to j, if it has one.
    const uint64_t* related = m.contact.relatedRow(j);
    for (int32_t k = 0; k < kCoinSlots; ++k) {
      if (k != j && ((related[k >> 6] >> (k & 63)) & 1u)) {
        pairs.push_back({std::min(j, k), std::max(j, k)});
        break;
      }
    }
  }
  std::vector<std::pair<int32_t, int32_t>> recorded;
  for (size_t a = 0; a < slots.size(); ++a) {
    for (size_t b = a + 1; b < slots.size(); ++b) {
      const int32_t j = slots[a];
      const int32_t k = slots[b];
      if (m.contact.related(j, k) && std::abs(m.coinX[j] - m.coinX[k]) <= kPusherContactReach &&
          std::abs(m.coinY[j] - m.coinY[k]) <= kPusherContactReach) {
        recorded.push_back({j, k});
      }
    }
  }
  for (int32_t n = 0; n < 8 && !recorded.empty(); ++n) {
    pairs.push_back(recorded[uniform(g, 0, static_cast<int32_t>(recorded.size()) - 1)]);
  }
  return [=](MachineState& target, void (*clear)(MachineState&, int32_t)) {
    if (how == Removal::WholeTable) {
      target.contact.clearAll();
      return;
    }
    for (const auto& [j, k] : pairs) {
      if (how == Removal::PairUnrelated) target.contact.set(j, k, Unrelated);
      if (how == Removal::ThroughEngine) clear(target, j);
      if (how == Removal::OnTable) target.contact.clearSlot(k);
    }
  };
}

struct ChangeCase {
  const char* name;
  std::function<std::vector<Change>(const MachineState&, int32_t state, std::mt19937&)> changes;
  // The first pass; the second is always the pusher's (every slot, its reach).
  int32_t firstSlotCount = kCoinSlots;
  int32_t firstReach = kPusherContactReach;
};

std::vector<Change> noChange(const MachineState&, int32_t, std::mt19937&) {
  return {};
}

// A ride, and a few coins moved on their own as the overlap pass moves them.
auto rideAndNudge(int32_t dy) {
  return [dy](const MachineState& m, int32_t s, std::mt19937& g) {
    return std::vector<Change>{rideBy(s, dy), nudgeSome(m, s, g, 12)};
  };
}

const ChangeCase kChanges[] = {
    {"Nothing", noChange},
    {"RideForwardAndNudge", rideAndNudge(8)},
    {"RideBackAndNudge", rideAndNudge(-8)},
    {"RideBeyondTheNoteAndNudge", rideAndNudge(SettledContacts::kMaxOffset + 1)},
    {"NudgeMost", [](const MachineState& m, int32_t s,
                     std::mt19937& g) { return std::vector<Change>{nudgeSome(m, s, g, 2000)}; }},
    {"CoinsJoin", [](const MachineState& m, int32_t s,
                     std::mt19937& g) { return std::vector<Change>{coinsJoin(m, s, g)}; }},
    {"CoinsLeaveAndReturn",
     [](const MachineState& m, int32_t s, std::mt19937& g) {
       return std::vector<Change>{leaveRideReturn(m, s, g)};
     }},
    {"PairsSetUnrelated",
     [](const MachineState& m, int32_t s, std::mt19937& g) {
       return std::vector<Change>{removeRelations(m, s, g, Removal::PairUnrelated)};
     }},
    {"SlotsClearedThroughTheEngine",
     [](const MachineState& m, int32_t s, std::mt19937& g) {
       return std::vector<Change>{removeRelations(m, s, g, Removal::ThroughEngine), rideBy(s, 8)};
     }},
    {"SlotsClearedOnTheTable",
     [](const MachineState& m, int32_t s, std::mt19937& g) {
       return std::vector<Change>{removeRelations(m, s, g, Removal::OnTable)};
     }},
    {"TableCleared",
     [](const MachineState& m, int32_t s, std::mt19937& g) {
       return std::vector<Change>{removeRelations(m, s, g, Removal::WholeTable)};
     }},
    {"FirstOverFewerSlots", noChange, 200},
    {"FirstWithShorterReach", noChange, kCoinSlots, 2},
};

#ifdef NDEBUG
constexpr int32_t kCases = 16;
#else
constexpr int32_t kCases = 4;
#endif

// The changes, made on a copy of the machine (which carries the first pass's
// note), then assigned back.
void applyChanges(MachineState& m, const std::vector<Change>& changes,
                  void (*clear)(MachineState&, int32_t)) {
  auto copy = std::make_unique<MachineState>(m);
  for (const Change& change : changes) change(*copy, clear);
  m = *copy;
}

// A random machine from `seed` in both engines' hands, a first record pass
// of `state` by each, and the case's changes, drawn on the machine as the
// first pass leaves it and made through each engine.
void firstPassThenChanges(const ChangeCase& c, uint32_t seed, int32_t state,
                          MachineState& reference, MachineState& fast) {
  std::mt19937 g(seed);
  randomMachine(fast, g);
  reference = fast;
  ReferenceEngine::recordContacts(reference, state, c.firstSlotCount, c.firstReach);
  FastEngine::recordContacts(fast, state, c.firstSlotCount, c.firstReach);
  const std::vector<Change> changes = c.changes(reference, state, g);
  applyChanges(reference, changes, &ReferenceEngine::clearContacts);
  applyChanges(fast, changes, &FastEngine::clearContacts);
}

class RecordAgain : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(RecordAgain, RelatesWhatTheReferenceRelates) {
  const ChangeCase& c = GetParam();
  auto reference = std::make_unique<MachineState>();
  auto fast = std::make_unique<MachineState>();
  auto changed = std::make_unique<MachineState>();
  int32_t relatedBySecond = 0;
  for (int32_t n = 0; n < kCases; ++n) {
    const uint32_t seed = static_cast<uint32_t>(n) * 6151u + 17u;
    const int32_t state = n % 2 == 0 ? OnPusher : OnField;
    firstPassThenChanges(c, seed, state, *reference, *fast);
    *changed = *reference;
    ReferenceEngine::recordContacts(*reference, state, kCoinSlots, kPusherContactReach);
    FastEngine::recordContacts(*fast, state, kCoinSlots, kPusherContactReach);
    ASSERT_EQ(machineDifference(*reference, *fast), "") << c.name << " seed " << seed;
    relatedBySecond += !machineDifference(*changed, *reference).empty();
  }
  // The second pass had pairs to relate, in some machines at least.
  if (c.name != std::string("Nothing")) {
    EXPECT_GT(relatedBySecond, 0) << c.name;
  }
}

// The overlap pass after the changes, on relations the first pass made and
// the changes left: the fast engine must push exactly the pairs the
// reference pushes.
TEST_P(RecordAgain, OverlapPassAfterwardsPushesWhatTheReferencePushes) {
  const ChangeCase& c = GetParam();
  auto reference = std::make_unique<MachineState>();
  auto fast = std::make_unique<MachineState>();
  auto changed = std::make_unique<MachineState>();
  int32_t pushedBySecond = 0;
  for (int32_t n = 0; n < kCases; ++n) {
    const uint32_t seed = static_cast<uint32_t>(n) * 7919u + 5u;
    const int32_t state = n % 2 == 0 ? OnPusher : OnField;
    const bool bonusRules = n % 4 < 2;
    firstPassThenChanges(c, seed, state, *reference, *fast);
    *changed = *reference;
    ReferenceEngine::resolveOverlaps(*reference, state, bonusRules);
    FastEngine::resolveOverlaps(*fast, state, bonusRules);
    ASSERT_EQ(machineDifference(*reference, *fast), "") << c.name << " seed " << seed;
    pushedBySecond += !machineDifference(*changed, *reference).empty();
  }
  // Right after a record pass every close pair is related; the changes
  // leave pairs to push, in some machines at least.
  if (c.name != std::string("Nothing")) {
    EXPECT_GT(pushedBySecond, 0) << c.name;
  }
}

void PrintTo(const ChangeCase& c, std::ostream* out) {
  *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(Changes, RecordAgain, ::testing::ValuesIn(kChanges),
                         [](const auto& param) { return std::string(param.param.name); });

// The game's own run: a loaded machine ticked on, its record passes looking
// around the coins each stroke moved, against the reference every tick, is
// in replay_diff_test.cpp.

}  // namespace
