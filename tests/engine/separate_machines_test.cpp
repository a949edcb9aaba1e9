// Machines in one process are independent of each other: two machines ticked
// by turns give exactly what each gives alone, setting up a used machine
// gives exactly the machine and the frames a fresh one gives, a copy of a
// machine goes on exactly as the original does, and a machine put back to an
// earlier copy of itself goes on exactly as that copy. Each machine has a fast
// engine working space of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/frame_hash.h"
#include "graphics/sprite_cache.h"
#include "machine/fast_engine_scratch.h"
#include "machine/insertion.h"
#include "machine/trace.h"
#include "replay/load_states.h"
#include "replay/snapshot.h"
#include "tests/engine/machine_compare.h"
#include "tests/reference/game_tick.h"

namespace fs = std::filesystem;

namespace {

// The frames are drawn from the build's generated pictures.
class SeparateMachines : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    fs::current_path(ZELVORA_BUILD_ASSETS);
    clearSpriteCache();
  }
  void TearDown() override {
    fs::current_path(previous);
    clearSpriteCache();
  }
  fs::path previous;
};

// How a machine starts and is played: a load (nullptr: the set-up) and a
// coin from alternate chutes every `keyEvery` ticks.
struct Play {
  const char* load;
  int32_t keyEvery;
};

struct Cabinet {
  std::unique_ptr<MachineState> machine = std::make_unique<MachineState>();
  std::unique_ptr<Canvas> canvas = std::make_unique<Canvas>();
  std::unique_ptr<TickOutput> output = std::make_unique<TickOutput>();
};

void start(Cabinet& c, const Play& play) {
  if (play.load != nullptr) {
    ASSERT_TRUE(loadMachine(*c.machine, play.load));
  } else {
    setupMachine(*c.machine);
  }
  c.canvas->attachBuffer(1200, 800);
}

// Tick n of a play: the tick, its trace line and frame hash, then its keys.
std::string playTick(Cabinet& c, const Play& play, int32_t n) {
  {
    const SpriteFrame frame;
    tick(*c.machine, *c.canvas, *c.output);
  }
  const std::string line = traceLine(*c.machine, n, cueFileNames(c.output->cues())) +
                           " frame=" + frameHashText(*c.canvas);
  if (n % play.keyEvery == 0) dropCoin(*c.machine, n % 2 == 0 ? kVkLeft : kVkRight, *c.output);
  return line;
}

constexpr int32_t kTicks = 30;

const FastEngineScratch* spaceOf(const Cabinet& c) {
  return c.machine->engineWork.made();
}

TEST_F(SeparateMachines, TicksByTurnsGiveWhatEachMachineGivesAlone) {
  const struct {
    Play a;
    Play b;
  } pairs[] = {
      {{nullptr, 2}, {"busy", 3}},
      {{"busy", 1}, {"full", 4}},
      {{nullptr, 2}, {nullptr, 5}},
  };
  for (const auto& pair : pairs) {
    const std::string names = std::string(pair.a.load ? pair.a.load : "set-up") + " and " +
                              (pair.b.load ? pair.b.load : "set-up");
    SCOPED_TRACE(names);
    std::vector<std::string> aloneA, aloneB;
    {
      Cabinet a, b;
      start(a, pair.a);
      for (int32_t n = 1; n <= kTicks; ++n) aloneA.push_back(playTick(a, pair.a, n));
      start(b, pair.b);
      for (int32_t n = 1; n <= kTicks; ++n) aloneB.push_back(playTick(b, pair.b, n));
    }
    Cabinet a, b;
    start(a, pair.a);
    start(b, pair.b);
    for (int32_t n = 1; n <= kTicks; ++n) {
      ASSERT_EQ(playTick(a, pair.a, n), aloneA[n - 1]) << "first machine, tick " << n;
      ASSERT_EQ(playTick(b, pair.b, n), aloneB[n - 1]) << "second machine, tick " << n;
    }
  }
}

TEST_F(SeparateMachines, SetupOfAUsedMachineGivesTheFreshSetup) {
  const struct {
    const char* what;
    Play play;
    int32_t ticks;
    bool events;  // a shower, a magic and a clean event on the way
  } uses[] = {
      {"played from the set-up", {nullptr, 2}, 160, true},
      {"busy, played", {"busy", 3}, 5, false},
      {"full", {"full", 1}, 0, false},
  };
  Cabinet fresh;
  start(fresh, {nullptr, 1});
  const std::string freshLine = playTick(fresh, {nullptr, 1}, 1);
  for (const auto& use : uses) {
    SCOPED_TRACE(use.what);
    Cabinet used;
    start(used, use.play);
    for (int32_t n = 1; n <= use.ticks; ++n) {
      playTick(used, use.play, n);
      if (use.events && n == 10) used.machine->showerCoins = 300;
      if (use.events && n == 40) used.machine->magicPending = 1;
      if (use.events && n == 90) used.machine->cleanPending = 1;
    }
    setupMachine(*used.machine);
    Cabinet again;
    start(again, {nullptr, 1});
    ASSERT_EQ(machineDifference(*again.machine, *used.machine), "");
    EXPECT_EQ(playTick(used, {nullptr, 1}, 1), freshLine);
  }
}

// A copy made anew, one into a machine that has never ticked and one into a
// used machine each get working space of their own and the original's notes
// of settled coins, and go on tick by tick exactly as the original.
TEST_F(SeparateMachines, CopiesGoOnAsTheOriginalDoes) {
  for (const Play& play : {Play{nullptr, 2}, Play{"busy", 3}}) {
    SCOPED_TRACE(play.load ? play.load : "set-up");
    Cabinet original;
    start(original, play);
    for (int32_t n = 1; n <= 10; ++n) playTick(original, play, n);

    Cabinet made, blank, used;
    made.machine = std::make_unique<MachineState>(*original.machine);
    made.canvas->attachBuffer(1200, 800);
    blank.canvas->attachBuffer(1200, 800);
    ASSERT_EQ(spaceOf(blank), nullptr);
    *blank.machine = *original.machine;
    start(used, {"full", 1});
    playTick(used, {"full", 1}, 1);
    const FastEngineScratch* usedSpace = spaceOf(used);
    *used.machine = *original.machine;
    EXPECT_EQ(spaceOf(used), usedSpace) << "a copy into a machine with a space reuses it";

    const FastEngineScratch* spaces[] = {spaceOf(original), spaceOf(made), spaceOf(blank),
                                         spaceOf(used)};
    for (size_t a = 0; a < std::size(spaces); ++a) {
      ASSERT_NE(spaces[a], nullptr);
      for (size_t b = a + 1; b < std::size(spaces); ++b) EXPECT_NE(spaces[a], spaces[b]);
    }
    for (const FastEngineScratch* copy : {spaceOf(made), spaceOf(blank), spaceOf(used)}) {
      for (size_t k = 0; k < copy->settledNotes.size(); ++k) {
        EXPECT_NE(spaceOf(original)->settledNotes[k].epoch, 0u) << "note " << k;
        EXPECT_EQ(copy->settledNotes[k].epoch, spaceOf(original)->settledNotes[k].epoch)
            << "note " << k;
      }
    }
    for (int32_t n = 11; n <= kTicks; ++n) {
      const std::string line = playTick(original, play, n);
      ASSERT_EQ(playTick(made, play, n), line) << "the copy made anew, tick " << n;
      ASSERT_EQ(playTick(blank, play, n), line) << "the copy into a new machine, tick " << n;
      ASSERT_EQ(playTick(used, play, n), line) << "the copy into a used machine, tick " << n;
    }
  }
}

// Every tick is played, undone by putting the machine back to a copy of
// itself kept from before the tick, and played again, twice: each time it
// gives the line and frame of the machine played straight on. The kept copy
// is a machine copied (with the notes of its settled coins) or one decoded
// from a snapshot (with no working space yet); either way the notes the
// machine took in the undone tick must not outlive it, though from the second
// time on the table it is put back to has the epoch they were taken under
// whenever that tick removed no relation.
TEST_F(SeparateMachines, AMachinePutBackToAnEarlierCopyGoesOnAsTheCopy) {
  constexpr int32_t kRewound = 20;
  enum class Kept { Copy, Snapshot };
  for (const Play& play : {Play{nullptr, 2}, Play{"busy", 3}}) {
    std::vector<std::string> straight;
    {
      Cabinet c;
      start(c, play);
      for (int32_t n = 1; n <= kRewound; ++n) straight.push_back(playTick(c, play, n));
    }
    for (const Kept kept : {Kept::Copy, Kept::Snapshot}) {
      SCOPED_TRACE(std::string(play.load ? play.load : "set-up") +
                   (kept == Kept::Copy ? ", a copy" : ", a snapshot"));
      Cabinet c;
      start(c, play);
      auto copy = std::make_unique<MachineState>();
      for (int32_t n = 1; n <= kRewound; ++n) {
        if (kept == Kept::Copy) {
          *copy = *c.machine;
        } else {
          copy = std::make_unique<MachineState>();
          const std::vector<uint8_t> bytes = encodeSnapshot(*c.machine, n - 1);
          int64_t tick = 0;
          std::string error;
          ASSERT_TRUE(decodeSnapshot(bytes.data(), bytes.size(), *copy, tick, error)) << error;
          ASSERT_EQ(copy->engineWork.made(), nullptr);
        }
        ASSERT_EQ(playTick(c, play, n), straight[n - 1]) << "tick " << n;
        for (int32_t again = 1; again <= 2; ++again) {
          *c.machine = *copy;
          ASSERT_EQ(playTick(c, play, n), straight[n - 1]) << "tick " << n << ", again " << again;
        }
      }
    }
  }
}

}  // namespace
