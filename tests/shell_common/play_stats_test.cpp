// The play stats: the counts from a replay's events, the medal plot's
// buckets over a long run, the stats file's round trip and the files it
// refuses, and the panel and the marks as drawn.
#include "shell/common/play_stats.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "catalog/geometry.h"
#include "catalog/window.h"
#include "game/tick.h"
#include "graphics/canvas.h"
#include "graphics/frame_renderer.h"
#include "graphics/png_writer.h"
#include "graphics/sprite_cache.h"
#include "machine/insertion.h"
#include "machine/machine_state.h"
#include "replay/replay_file.h"
#include "shell/common/stats_file.h"
#include "shell/common/stats_panel.h"

namespace fs = std::filesystem;

namespace {

// What the busy replay's run gave: the stats, and the same figures counted
// here straight from the machine and the events.
struct BusyRun {
  PlayStats stats;
  int32_t startCredits = 0;
  int32_t best = 0;
  int64_t showerCoins = 0;  // coins the shower put in
  int64_t prizes = 0;
  int64_t ticks = 0;
};

BusyRun runBusyReplay(int64_t ticks) {
  const ReplayParse parsed = readReplayFile(ZELVORA_REPLAY_DIR "/busy.replay");
  EXPECT_TRUE(parsed.error.empty()) << parsed.error;
  auto machine = std::make_unique<MachineState>();
  auto out = std::make_unique<TickOutput>();
  out->frame.drawing = false;
  setupMachine(*machine);
  BusyRun run;
  run.startCredits = run.best = machine->credits;
  startSitting(run.stats, machine->credits);
  size_t next = 0;
  for (int64_t n = 0; n < ticks; ++n) {
    next = playKeysOfTick(parsed.keys, next, n, [&](int32_t vk) { dropCoin(*machine, vk, *out); });
    tick(*machine, *out);
    for (const TickEvent& e : out->events()) {
      if (e.kind == TickEventKind::CoinPlaced && e.chute == Chute::Shower) ++run.showerCoins;
      if (e.kind == TickEventKind::PrizeStarted) ++run.prizes;
    }
    countTick(run.stats, *out, machine->credits);
    run.best = std::max(run.best, machine->credits);
    EXPECT_EQ(run.stats.medalsNow, machine->credits) << "tick " << n;
  }
  run.ticks = ticks;
  return run;
}

// The busy replay reaches catches, every prize, showers, the lamp goal and
// the magic's bonus coins: every count moves, and each agrees with what the
// machine's credits say (start - dropped + won) and with the events.
TEST(PlayStats, CountsFromTheBusyReplay) {
  const BusyRun run = runBusyReplay(3000);
  const PlayStats& s = run.stats;
  EXPECT_GT(s.dropped, 0);
  EXPECT_GE(s.wonByPayouts, s.coinsPaid);
  EXPECT_EQ(run.startCredits - s.dropped + s.wonByPayouts, s.medalsNow);
  EXPECT_EQ(s.bestEver, run.best);
  EXPECT_GE(s.jackpots, 1);
  EXPECT_GE(run.showerCoins, 300 * s.jackpots);  // the shower's coins are not drops
  int64_t prizes = 0;
  for (size_t k = 0; k < kPrizeKinds; ++k) {
    EXPECT_GT(s.prizes[k], 0) << "prize kind " << k;
    prizes += s.prizes[k];
  }
  EXPECT_EQ(prizes, run.prizes);
  EXPECT_EQ(s.bonusCoins, 2 * s.prizes[static_cast<size_t>(Prize::Magic)]);
  EXPECT_EQ(s.refilled, 0);
  EXPECT_EQ(s.playTicks, 3000);
  EXPECT_EQ(s.sittingTicks, 3000);
  EXPECT_EQ(s.sitting, s.allPlay);

  // A refill counts medals; a new sitting keeps all play and starts its own.
  PlayStats more = s;
  addRefill(more, 3);
  addRefill(more, 0);
  EXPECT_EQ(more.refilled, 3);
  startSitting(more, 7);
  EXPECT_EQ(more.sittingTicks, 0);
  EXPECT_EQ(more.sitting.used, 0);
  EXPECT_EQ(more.allPlay, s.allPlay);
  EXPECT_EQ(more.bestEver, s.bestEver);
}

// Over a long run the plot keeps kPlotBuckets buckets at most, each spanning
// a power of two of ticks, and each holds the lowest and highest count of
// exactly the ticks it spans.
TEST(PlayStats, ThePlotHalvesItsGrainWhenFull) {
  for (const int64_t ticks :
       {int64_t{1}, int64_t{kPlotBuckets}, int64_t{kPlotBuckets + 1}, int64_t{1'000'003}}) {
    MedalPlot plot;
    std::vector<int32_t> medals(static_cast<size_t>(ticks));
    for (int64_t t = 0; t < ticks; ++t) {
      // A count that wanders up and down, with a spike now and then.
      const int32_t m = static_cast<int32_t>((t * 7919) % 1000 + (t % 4099 == 0 ? 50'000 : 0));
      medals[static_cast<size_t>(t)] = m;
      plotMedals(plot, m);
    }
    ASSERT_GT(plot.used, 0) << ticks;
    ASSERT_LE(plot.used, kPlotBuckets) << ticks;
    if (ticks > kPlotBuckets) {
      EXPECT_GT(plot.used, kPlotBuckets / 2) << ticks;
    }
    const int64_t span = plot.ticksPerBucket;
    EXPECT_EQ(span & (span - 1), 0) << ticks;
    EXPECT_EQ((plot.used - 1) * span + plot.ticksInLast, ticks);
    for (int32_t b = 0; b < plot.used; ++b) {
      const auto first = medals.begin() + b * span;
      const auto last = b == plot.used - 1 ? medals.end() : first + span;
      EXPECT_EQ(plot.low[static_cast<size_t>(b)], *std::min_element(first, last)) << b;
      EXPECT_EQ(plot.high[static_cast<size_t>(b)], *std::max_element(first, last)) << b;
    }
  }
  // A year of play at five ticks a second keeps the same small record.
  EXPECT_LE(encodeStats(PlayStats{}).size(), 4096u);
}

class StatsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("play_stats_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string path() const { return (folder_ / "play.stats").string(); }
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void write(const std::string& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  fs::path folder_;
};

PlayStats someStats() {
  PlayStats s;
  startSitting(s, 10);
  auto out = std::make_unique<TickOutput>();
  auto empty = std::make_unique<TickOutput>();
  out->coinPaid(3, 40, 50);
  out->prizeStarted(Prize::Magic, 2);
  out->goalReached();
  for (int32_t t = 0; t < 700; ++t) countTick(s, t == 5 ? *out : *empty, 10 + t % 37);
  addRefill(s, 4);
  return s;
}

// Written and read back, the kept part is the same; the sitting's part is
// the reader's own.
TEST_F(StatsFile, RoundTrip) {
  const PlayStats s = someStats();
  std::string error;
  ASSERT_TRUE(saveStats(path(), s, error)) << error;
  PlayStats back;
  startSitting(back, 3);
  std::string message;
  ASSERT_EQ(loadStats(path(), back, message), StatsLoad::Loaded) << message;
  PlayStats want = s;
  want.sitting = back.sitting;
  want.sittingTicks = back.sittingTicks;
  EXPECT_EQ(back, want);
  EXPECT_EQ(back.jackpots, 1);
  EXPECT_EQ(back.prizes[static_cast<size_t>(Prize::Magic)], 1);
  PlayStats none;
  EXPECT_EQ(loadStats((folder_ / "nothing").string(), none, message), StatsLoad::NoFile);
  EXPECT_EQ(statsPathBeside("/a/b/machine.state"), "/a/b/play.stats");
}

// Every bad file is set aside as <path>.bad with a message that names it and
// says why, and the stats start afresh.
TEST_F(StatsFile, BadFilesAreSetAside) {
  const std::vector<uint8_t> good = encodeStats(someStats());
  const std::string bytes(good.begin(), good.end());
  auto withVersion = [&](uint32_t v) {
    std::string b = bytes;
    std::memcpy(b.data() + 8, &v, 4);
    return b;
  };
  std::string flipped = bytes;
  flipped[40] = static_cast<char>(flipped[40] ^ 1);
  struct Case {
    const char* name;
    std::string bytes;
    const char* why;
  };
  const Case cases[] = {
      {"empty", "", "not a stats file"},
      {"cut in the magic", bytes.substr(0, 5), "not a stats file"},
      {"cut after the magic", bytes.substr(0, 10), "cut off"},
      {"cut in the counts", bytes.substr(0, 100), "cut off"},
      {"cut before the checksum", bytes.substr(0, bytes.size() - 8), "cut off"},
      {"foreign: a PNG", "\x89PNG\r\n\x1a\n" + std::string(2000, '\0'), "not a stats file"},
      {"foreign: a snapshot-like text", "zelvora state 1\n" + bytes, "not a stats file"},
      {"a newer version", withVersion(2), "stats version 2"},
      {"version 0", withVersion(0), "stats version 0"},
      {"longer", bytes + "x", "bytes, a stats file has"},
      {"huge", bytes + std::string(kMaxStatsFileBytes, 'x'), "larger than"},
      {"a flipped bit", flipped, "checksum"},
  };
  for (const Case& c : cases) {
    write(path(), c.bytes);
    fs::remove(path() + ".bad");
    PlayStats s;
    startSitting(s, 12);
    std::string message;
    EXPECT_EQ(loadStats(path(), s, message), StatsLoad::SetAside) << c.name;
    EXPECT_NE(message.find(path()), std::string::npos) << c.name << ": " << message;
    EXPECT_NE(message.find(c.why), std::string::npos) << c.name << ": " << message;
    EXPECT_NE(message.find("kept it as " + path() + ".bad"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(path())) << c.name;
    EXPECT_EQ(read(path() + ".bad"), c.bytes) << c.name;
    EXPECT_EQ(s.playTicks, 0) << c.name;
    EXPECT_EQ(s.medalsNow, 12) << c.name;
  }
  // A folder in the file's place is no stats file, and stays where it is.
  fs::create_directory(path());
  PlayStats s;
  std::string message;
  EXPECT_EQ(loadStats(path(), s, message), StatsLoad::SetAside);
  EXPECT_NE(message.find("could not keep it aside"), std::string::npos) << message;
  EXPECT_TRUE(fs::is_directory(path()));
  // ... and no save replaces it.
  std::string error;
  EXPECT_FALSE(saveStats(path(), someStats(), error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(path()));
}

// Values no play gives, in a file whose checksum is right, are refused too.
TEST(PlayStatsDecode, RefusesValuesNoPlayGives) {
  auto patched = [](auto change) {
    PlayStats s = someStats();
    change(s);
    return encodeStats(s);
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"negative drops", patched([](PlayStats& s) { s.dropped = -1; })},
      {"negative prizes", patched([](PlayStats& s) { s.prizes[3] = -5; })},
      {"medals above the best", patched([](PlayStats& s) { s.medalsNow = s.bestEver + 1; })},
      {"medals above the most", patched([](PlayStats& s) { s.bestEver = kMaxCredits + 1; })},
      {"more coins than medals paid",
       patched([](PlayStats& s) { s.coinsPaid = s.wonByPayouts + 1; })},
      {"a plot short of the play time", patched([](PlayStats& s) { ++s.playTicks; })},
      {"a span of three", patched([](PlayStats& s) { s.allPlay.ticksPerBucket = 3; })},
      {"too many buckets", patched([](PlayStats& s) { s.allPlay.used = kPlotBuckets + 1; })},
      {"a low above its high",
       patched([](PlayStats& s) { s.allPlay.low[0] = s.allPlay.high[0] + 1; })},
      {"an unused bucket filled",
       patched([](PlayStats& s) { s.allPlay.high[kPlotBuckets - 1] = 1; })},
  };
  for (const Case& c : cases) {
    PlayStats s;
    std::string error;
    EXPECT_FALSE(decodeStats(c.bytes.data(), c.bytes.size(), s, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(s, PlayStats{}) << c.name;
  }
}

// A disk that takes no more bytes: a message, and the old file stays whole.
TEST_F(StatsFile, AFullDiskKeepsTheOldFile) {
  const PlayStats old = someStats();
  std::string error;
  ASSERT_TRUE(saveStats(path(), old, error)) << error;
  const std::string before = read(path());
  PlayStats newer = old;
  addRefill(newer, 9);
  // The file size limit stands in for a full disk: a write past it fails.
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit small{100, limit.rlim_max};
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = saveStats(path(), newer, error);
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  EXPECT_NE(error.find("cannot save the stats"), std::string::npos) << error;
  EXPECT_EQ(read(path()), before);
  for (const auto& entry : fs::directory_iterator(folder_)) {
    EXPECT_EQ(entry.path().filename(), "play.stats") << "left behind: " << entry.path();
  }
}

// The panel over a machine region: its frame, its counts and both plots
// show, and the game's back buffer it is drawn over is not touched. The
// picture is written beside the test for a look (play_stats_panel.png).
TEST(StatsPanel, DrawnOverTheShownCopyOnly) {
  fs::current_path(ZELVORA_ASSET_DIR);
  BusyRun run = runBusyReplay(1500);
  auto machine = std::make_unique<MachineState>();
  auto out = std::make_unique<TickOutput>();
  setupMachine(*machine);
  Canvas game;
  game.attachBuffer(kFrameWidth, kFrameHeight);
  {
    const SpriteFrame frame;
    tick(*machine, *out);
    FastRenderer renderer;
    renderer.draw(out->frame, game);
  }
  const std::vector<uint32_t> gameBefore(game.pixels, game.pixels + kFrameWidth * kFrameHeight);

  Canvas shown;
  shown.attachBuffer(kClientWidth, kClientHeight);
  for (int32_t y = 0; y < kClientHeight; ++y) {
    std::memcpy(shown.pixels + y * kClientWidth, game.pixels + y * kFrameWidth, kClientWidth * 4);
  }
  {
    const SpriteFrame frame;
    drawStatsPanel(shown, run.stats);
  }
  EXPECT_TRUE(writePng((fs::path(::testing::TempDir()) / "play_stats_panel.png").string(),
                       shown.pixels, kClientWidth, kClientHeight, nullptr));
  EXPECT_EQ(std::vector<uint32_t>(game.pixels, game.pixels + kFrameWidth * kFrameHeight),
            gameBefore);
  // The gold frame and the dark blue inside.
  EXPECT_EQ(shown.pixelAt(kStatsLeft, 200), 0xE6B428u);
  EXPECT_EQ(shown.pixelAt(kStatsRight - 1, 200), 0xE6B428u);
  EXPECT_EQ(shown.pixelAt(kStatsLeft + 4, kStatsBottom - 4), 0x101438u);
  // The plots' green columns, in both plot boxes, and white and gold text.
  int32_t greenAbove = 0, greenBelow = 0, white = 0, gold = 0;
  for (int32_t i = 0; i < kClientWidth * kClientHeight; ++i) {
    (i / kClientWidth < 260 ? greenAbove : greenBelow) += shown.pixels[i] == 0x40E060u;
    white += shown.pixels[i] == 0xFFFFFFu;
    gold += shown.pixels[i] == 0xFFDC40u;
  }
  // Each plot climbs the box's height and runs its width.
  EXPECT_GT(greenAbove, 300 + 80);
  EXPECT_GT(greenBelow, 300 + 80);
  EXPECT_GT(white, 300);
  EXPECT_GT(gold, 300);
}

// The marks: "+1" and "+50" where coins paid (payouts close to a mark still
// showing add to it), a prize's name, "JACKPOT", each for kMarkTicks ticks.
TEST(StatsMarks, PayoutsPrizesAndTheJackpot) {
  auto out = std::make_unique<TickOutput>();
  out->coinPaid(1, 120, 1);
  out->coinPaid(2, 124, 50);
  out->coinPaid(3, 250, 1);
  out->prizeStarted(Prize::Clean, 4);
  out->goalReached();
  Marks marks;
  addMarks(marks, *out, 10);
  ASSERT_EQ(marks.count, 4u);
  EXPECT_EQ(marks.marks[0].value, 51);
  EXPECT_EQ(marks.marks[0].x, 120 + kCoinSize / 2);
  EXPECT_EQ(marks.marks[1].value, 1);
  EXPECT_EQ(marks.marks[2].kind, MarkKind::Prize);
  EXPECT_EQ(marks.marks[3].kind, MarkKind::Jackpot);
  EXPECT_TRUE(anyMarks(marks, 10 + kMarkTicks - 1));
  EXPECT_FALSE(anyMarks(marks, 10 + kMarkTicks));

  fs::current_path(ZELVORA_ASSET_DIR);
  Canvas shown;
  shown.attachBuffer(kClientWidth, kClientHeight);
  shown.clearBlack();
  drawMarks(shown, marks, 11);
  EXPECT_TRUE(writePng((fs::path(::testing::TempDir()) / "play_stats_marks.png").string(),
                       shown.pixels, kClientWidth, kClientHeight, nullptr));
  // Gold letters in the tray below the first coin, and in the
  // boxes of the prize and the jackpot.
  auto goldIn = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
    int32_t n = 0;
    for (int32_t y = t; y < b; ++y) {
      for (int32_t x = l; x < r; ++x) n += shown.pixelAt(x, y) == 0xFFDC40u;
    }
    return n;
  };
  EXPECT_GT(goldIn(100, kMachineY + kPayoutLine, 160, kClientHeight), 10);
  EXPECT_GT(goldIn(150, kMachineY + 40, 270, kMachineY + 90), 20);
  // A payout by the first mark a tick later adds to it and keeps it showing.
  out->clear();
  out->coinPaid(4, 118, 1);
  addMarks(marks, *out, 11);
  ASSERT_EQ(marks.count, 4u);
  EXPECT_EQ(marks.marks[0].value, 52);
  EXPECT_EQ(marks.marks[0].tick, 11);
  EXPECT_EQ(marks.marks[1].tick, 10);
  // Nothing once the marks are over; an empty tick drops them.
  Canvas later;
  later.attachBuffer(kClientWidth, kClientHeight);
  later.clearBlack();
  drawMarks(later, marks, 11 + kMarkTicks);
  EXPECT_EQ(std::count(later.pixels, later.pixels + kClientWidth * kClientHeight, 0u),
            kClientWidth * kClientHeight);
  out->clear();
  addMarks(marks, *out, 11 + kMarkTicks);
  EXPECT_EQ(marks.count, 0u);
}

}  // namespace
