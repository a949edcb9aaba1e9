// The fast engine against the reference one over whole ticks: the golden
// replays and the loaded machines, run side by side with the same keys. After
// every tick both machines, their cues and events and their frame lists must
// be identical. No frame is drawn: the frame list holds everything a frame
// shows, and the renderers are compared on their own (frame_diff_test.cpp).
//
// The reference costs tens of milliseconds a tick, so the long busy replay is
// checked in segments that run as separate tests (ctest runs them in
// parallel): a segment reaches its first tick with the fast engine alone,
// hands a copy to the reference, and compares from there. The ticks of busy
// compared in each build:
//   release (native, optimised): every tick, 1-3000, in 30 segments of 100
//     ticks (1-100, 101-200, ..., 2901-3000);
//   debug, ASan+UBSan, Windows (under Wine) and the browser build (under
//     node): 1-120, 251-290, 1461-1510 and 2961-3000; the ticks between those
//     segments are run by the fast engine alone, and the golden trace of busy
//     (tests/replays) pins their machines.
// Every build compares idle 1-100, spend 1-200, and ticks 1-20 and 1-6 of the
// loaded busy and full machines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/tick.h"
#include "machine/insertion.h"
#include "replay/load_states.h"
#include "replay/replay_file.h"
#include "tests/engine/machine_compare.h"
#include "tests/reference/reference_engine.h"

namespace {

// Where a run starts and which key-downs it gets.
struct SideBySideRun {
  std::string name;
  const char* replay;  // file in tests/replays, or nullptr for no keys
  const char* load;    // loaded machine to start from, or nullptr for set-up
  int64_t from;        // ticks run by the fast engine alone before comparing
  int64_t to;          // last tick compared
};

// How many ticks busy runs (the length of its golden trace).
constexpr int64_t kBusyTicks = ZELVORA_BUSY_TICKS;
static_assert(kBusyTicks == 3000, "the comment at the top of this file names busy's ticks");

#ifdef ZELVORA_COMPARE_EVERY_BUSY_TICK
// Segments of 100 ticks, about 5 s each, back to back from tick 1 to the last.
constexpr int64_t kBusySegmentTicks = 100;

std::vector<SideBySideRun> busySegments() {
  std::vector<SideBySideRun> segments;
  for (int64_t from = 0; from < kBusyTicks; from += kBusySegmentTicks) {
    const int64_t to = std::min(from + kBusySegmentTicks, kBusyTicks);
    segments.push_back({"busy_" + std::to_string(from + 1) + "_" + std::to_string(to),
                        "busy.replay", nullptr, from, to});
  }
  return segments;
}
#else
// Four segments: early gate catches and clean events; a magic event that puts
// bonus coins on the field; the lamp goal and its 300-coin shower; the last
// ticks.
std::vector<SideBySideRun> busySegments() {
  return {
      {"busy_0", "busy.replay", nullptr, 0, 120},
      {"busy_magic", "busy.replay", nullptr, 250, 290},
      {"busy_goal", "busy.replay", nullptr, 1460, 1510},
      {"busy_end", "busy.replay", nullptr, kBusyTicks - 40, kBusyTicks},
  };
}
#endif

// The start of idle and spend, the segments of busy, and a few ticks of each
// loaded machine.
std::vector<SideBySideRun> sideBySideRuns() {
  std::vector<SideBySideRun> runs = {
      {"idle", "idle.replay", nullptr, 0, 100},
      {"spend", "spend.replay", nullptr, 0, 200},
  };
  for (const SideBySideRun& segment : busySegments()) runs.push_back(segment);
  runs.push_back({"load_busy", "spend.replay", "busy", 0, 20});
  runs.push_back({"load_full", "spend.replay", "full", 0, 6});
  return runs;
}

// Names the run in test output.
void PrintTo(const SideBySideRun& run, std::ostream* out) {
  *out << run.name;
}

class SideBySide : public ::testing::TestWithParam<SideBySideRun> {};

TEST_P(SideBySide, FastEngineMatchesReferenceEveryTick) {
  const SideBySideRun& run = GetParam();
  std::vector<ReplayKey> keys;
  if (run.replay != nullptr) {
    const ReplayParse parsed = readReplayFile(std::string(ZELVORA_REPLAY_DIR) + "/" + run.replay);
    ASSERT_EQ(parsed.error, "");
    keys = parsed.keys;
  }
  auto fast = std::make_unique<MachineState>();
  auto reference = std::make_unique<MachineState>();
  if (run.load != nullptr) {
    ASSERT_TRUE(loadMachine(*fast, run.load));
    *reference = *fast;
  } else {
    setupMachine(*fast);
    referenceSetupMachine(*reference);
    ASSERT_EQ(machineDifference(*reference, *fast), "") << "after set-up";
  }
  const auto fastOut = std::make_unique<TickOutput>();
  const auto referenceOut = std::make_unique<TickOutput>();

  // Keys go to both machines from the first compared tick on; before it the
  // fast machine runs alone and is then copied.
  size_t nextKey = 0;
  auto applyKeys = [&](int64_t tickNumber) {
    nextKey = playKeysOfTick(keys, nextKey, tickNumber, [&](int32_t vk) {
      dropCoin(*fast, vk, *fastOut);
      if (tickNumber >= run.from) dropCoin(*reference, vk, *referenceOut);
    });
  };
  applyKeys(0);
  for (int64_t n = 1; n <= run.from; ++n) {
    tick(*fast, *fastOut);
    if (n == run.from) *reference = *fast;
    applyKeys(n);
  }

  for (int64_t n = run.from + 1; n <= run.to; ++n) {
    referenceTick(*reference, *referenceOut);
    tick(*fast, *fastOut);
    ASSERT_EQ(machineDifference(*reference, *fast), "") << "after tick " << n;
    ASSERT_EQ(outputDifference(*referenceOut, *fastOut), "") << "output of tick " << n;
    ASSERT_EQ(frameDifference(referenceOut->frame, fastOut->frame), "") << "frame of tick " << n;
    applyKeys(n);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, SideBySide, ::testing::ValuesIn(sideBySideRuns()),
                         [](const auto& param) { return param.param.name; });

#ifdef ZELVORA_COMPARE_EVERY_BUSY_TICK
// The segments of busy cover its ticks from the first to the last, each once.
TEST(SideBySideRuns, BusySegmentsCoverEveryTickOnce) {
  int64_t compared = 0;  // the last tick compared so far
  for (const SideBySideRun& run : busySegments()) {
    EXPECT_EQ(run.from, compared) << run.name;
    EXPECT_GT(run.to, run.from) << run.name;
    compared = run.to;
  }
  EXPECT_EQ(compared, kBusyTicks);
}
#endif

}  // namespace
