// Machines in one process are independent of each other: two machines ticked
// by turns give exactly what each gives alone, and setting up a used machine
// gives exactly the machine and the frames a fresh one gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/frame_hash.h"
#include "graphics/sprite_cache.h"
#include "machine/insertion.h"
#include "machine/trace.h"
#include "replay/load_states.h"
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
  if (n % play.keyEvery == 0) dropCoin(*c.machine, n % 2 == 0 ? kVkLeft : kVkRight);
  return line;
}

constexpr int32_t kTicks = 30;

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

}  // namespace
