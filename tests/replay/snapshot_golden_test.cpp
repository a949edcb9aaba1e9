// The golden replays cut at many ticks: a run restored from the snapshot of
// tick T prints, from line T on, the very lines the uncut run printed (cues
// included) and ends on the same frame. The cuts are chosen while the uncut
// run plays, at the first tick of each kind of moment that could hide state:
// falling coins, a pending shower, the magic and clean events, a spinning
// reel, the lamp goal, a tick with keys, and the two last ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/frame_hash.h"
#include "graphics/sprite_cache.h"
#include "machine/insertion.h"
#include "machine/machine_state.h"
#include "machine/trace.h"
#include "replay/replay_file.h"
#include "replay/snapshot.h"
#include "tests/reference/game_tick.h"

namespace {

struct Golden {
  const char* name;
  int64_t ticks;
  std::vector<const char*> mustCut;  // the kinds of moment the replay reaches
};

struct Cut {
  std::string kind;
  std::vector<uint8_t> snapshot;
};

bool anyInState(const MachineState& m, int32_t state) {
  return std::find(m.coinState.begin(), m.coinState.end(), state) != m.coinState.end();
}

// Plays `keys` on `m` from tick `from` (its trace line printed with `cues`)
// up to tick `last`, as zelvora-replay does: line n, then the keys of tick n,
// then tick n + 1, which fills `out`. `atLine(n)` runs right after line n,
// before its keys. The lines of ticks from + `lineTicks` on are left empty,
// but for the last.
template <class AtLine>
std::vector<std::string> play(MachineState& m, Canvas& canvas, TickOutput& out,
                              const std::vector<ReplayKey>& keys, int64_t from, int64_t last,
                              const std::vector<std::string>& cues, int64_t lineTicks,
                              AtLine atLine) {
  std::vector<std::string> lines;
  lines.push_back(traceLine(m, from, cues));
  atLine(from);
  size_t next = 0;
  for (int64_t n = from;;) {
    next = playKeysOfTick(keys, next, n, [&](int32_t vk) { dropCoin(m, vk, out); });
    if (++n > last) break;
    {
      const SpriteFrame frame;
      tick(m, canvas, out);
    }
    const bool shown = n - from < lineTicks || n == last;
    lines.push_back(shown ? traceLine(m, n, cueFileNames(out.cues())) : std::string());
    atLine(n);
  }
  return lines;
}

class SnapshotGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(SnapshotGolden, EveryCutPlaysOnToTheUncutTraceAndFrame) {
  const Golden& golden = GetParam();
  const ReplayParse parsed =
      readReplayFile(std::string(ZELVORA_REPLAY_DIR) + "/" + golden.name + ".replay");
  ASSERT_EQ(parsed.error, "");
  const std::vector<ReplayKey>& keys = parsed.keys;

  // The uncut run, taking a snapshot at the first tick of each kind.
  auto m = std::make_unique<MachineState>();
  Canvas canvas;
  canvas.attachBuffer(1200, 800);
  const auto out = std::make_unique<TickOutput>();
  setupMachine(*m);
  std::map<int64_t, Cut> cuts;
  int32_t lastLampRow = m->lampRow;
  auto cutAt = [&](int64_t n, const std::string& kind) {
    for (const auto& [at, cut] : cuts) {
      if (cut.kind.find(kind + " ") != std::string::npos) return;
    }
    Cut& cut = cuts[n];
    cut.kind += kind + " ";
    if (cut.snapshot.empty()) cut.snapshot = encodeSnapshot(*m, n, cueFileNames(out->cues()));
  };
  const std::vector<std::string> uncut =
      play(*m, canvas, *out, keys, 0, golden.ticks, {}, golden.ticks, [&](int64_t n) {
        if (n == 0) cutAt(n, "set-up");
        if (anyInState(*m, Dropping)) cutAt(n, "falling");
        if (m->showerCoins > 0) cutAt(n, "shower");
        if (m->magicPending != 0) cutAt(n, "magic-pending");
        if (m->magicTimer > 0) cutAt(n, "magic");
        if (m->cleanTimer > 0) cutAt(n, "clean");
        if (m->reelSpinning != 0) cutAt(n, "reel");
        if (lastLampRow == 1 && m->lampRow == 0) cutAt(n, "goal");
        lastLampRow = m->lampRow;
        if (std::any_of(keys.begin(), keys.end(),
                        [&](const ReplayKey& k) { return k.tick == n; })) {
          cutAt(n, "keys");
        }
        if (n == golden.ticks - 1) cutAt(n, "second-last");
        if (n == golden.ticks) cutAt(n, "last");
      });
  const uint64_t uncutFrame = frameHash(canvas);
  ASSERT_EQ(uncut.size(), static_cast<size_t>(golden.ticks) + 1);
  for (const char* kind : golden.mustCut) {
    EXPECT_TRUE(std::any_of(cuts.begin(), cuts.end(),
                            [&](const auto& c) {
                              return c.second.kind.find(std::string(kind) + " ") !=
                                     std::string::npos;
                            }))
        << golden.name << " never reaches a '" << kind << "' moment";
  }

  // Each cut restored into the machine the previous one left (so restoring
  // must reset all of it) and played on.
  for (const auto& [at, cut] : cuts) {
    SCOPED_TRACE(std::string(golden.name) + " cut at tick " + std::to_string(at) + " (" + cut.kind +
                 ")");
    int64_t savedAt = -1;
    std::vector<std::string> cues;
    std::string error;
    ASSERT_TRUE(decodeSnapshot(cut.snapshot.data(), cut.snapshot.size(), *m, savedAt, cues, error))
        << error;
    ASSERT_EQ(savedAt, at);
    Canvas fresh;
    fresh.attachBuffer(1200, 800);
    // Every line of the 500 ticks after the cut, then the last one: the state
    // hash in it covers every coin and relation, so a difference on the way
    // would still show there.
    const std::vector<std::string> resumed =
        play(*m, fresh, *out, keys, at, golden.ticks, cues, 500, [](int64_t) {});
    ASSERT_EQ(resumed.size(), uncut.size() - static_cast<size_t>(at));
    for (size_t n = 0; n < resumed.size(); ++n) {
      if (resumed[n].empty()) continue;
      ASSERT_EQ(resumed[n], uncut[static_cast<size_t>(at) + n]) << "line of tick " << at + n;
    }
    if (at < golden.ticks) {
      EXPECT_EQ(frameHash(fresh), uncutFrame);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Replays, SnapshotGolden,
                         ::testing::Values(Golden{"idle", 400, {"set-up", "last"}},
                                           Golden{"spend", 400, {"falling", "keys", "second-last"}},
                                           Golden{"busy",
                                                  3000,
                                                  {"falling", "shower", "magic", "clean", "reel",
                                                   "goal", "keys", "second-last", "last"}}),
                         [](const ::testing::TestParamInfo<Golden>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The frames are compared with the game's pictures when the build has them.
  std::error_code ec;
  std::filesystem::current_path(ZELVORA_ASSET_DIR, ec);
  return RUN_ALL_TESTS();
}
