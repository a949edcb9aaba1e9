#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/tick.h"
#include "machine/insertion.h"
#include "machine/machine_state.h"
#include "shell/sdl/key_log.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() /
           ("zelvora-shell-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

// The coins chute keys drop, counted from the events of the tick an output
// holds.
int32_t chuteCoins(const TickOutput& out) {
  int32_t coins = 0;
  for (const TickEvent& e : out.events()) {
    coins += e.kind == TickEventKind::CoinPlaced && e.chute != Chute::Shower ? 1 : 0;
  }
  return coins;
}

// A key's coin is also an event of the tick that follows it, at the head of
// that tick's events, in the output the program reads after the tick.
TEST(KeyLog, ReplayKeysPlayAtTheirTickAndAreRecordedThere) {
  // The machine record is megabytes large: not on the stack.
  auto machine = std::make_unique<MachineState>();
  MachineState& m = *machine;
  setupMachine(m);
  const auto out = std::make_unique<TickOutput>();
  KeyLog log;
  log.recording = true;
  // A refill comes between keys of its tick in file order, and is recorded.
  const std::vector<ReplayKey> keys = {
      {0, kVkRight}, {2, kVkLeft}, {2, 0, 3}, {2, 0x41}, {5, kVkRight}};
  const int32_t slot = findFreeNormalSlot(m);
  size_t next = playReplayKeys(m, *out, log, keys, 0, 0);
  EXPECT_EQ(next, 1u);
  EXPECT_EQ(m.credits, 9);
  tick(m, *out);
  ASSERT_EQ(chuteCoins(*out), 1);
  EXPECT_EQ(out->events()[0],
            (TickEvent{TickEventKind::CoinPlaced, Chute::Right, Prize{}, slot, rightChuteX(m), 0}));
  next = playReplayKeys(m, *out, log, keys, next, 1);
  EXPECT_EQ(next, 1u);
  tick(m, *out);
  EXPECT_EQ(chuteCoins(*out), 0);
  next = playReplayKeys(m, *out, log, keys, next, 2);
  EXPECT_EQ(next, 4u);
  EXPECT_EQ(m.credits, 11);
  tick(m, *out);
  ASSERT_EQ(chuteCoins(*out), 1);
  ASSERT_GE(out->events().size(), 2u);
  EXPECT_EQ(out->events()[0].chute, Chute::Left);
  EXPECT_EQ(out->events()[1].kind, TickEventKind::MedalsRefilled);
  EXPECT_EQ(out->events()[1].value, 3);
  EXPECT_EQ(log.keys, std::vector<ReplayKey>(keys.begin(), keys.begin() + 4));
}

TEST(KeyLog, WrittenLogReadsBackAsTheSameKeys) {
  TempDir t;
  KeyLog log;
  log.keys = {{0, kVkLeft}, {3, kVkRight}, {3, 0, 1}, {3, 0x20}, {17, 0x70}, {17, 0, 2}};
  std::string error;
  const std::string path = (t.path / "keys.replay").string();
  ASSERT_TRUE(writeKeyLog(log, path, error)) << error;
  const ReplayParse back = readReplayFile(path);
  EXPECT_EQ(back.error, "");
  EXPECT_EQ(back.keys, log.keys);
}

TEST(KeyLog, UnwritablePlacesSayWhy) {
  TempDir t;
  const fs::path fifo = t.path / "pipe.replay";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* reason;
  };
  std::vector<Case> cases = {
      {(t.path / "no" / "such" / "dir.replay").string(), "No such file or directory"},
      {t.path.string(), "Is a directory"},
      {fifo.string(), "No such device or address"},  // nobody reads it: refused, not waited on
      {(t.path / "file" / "below.replay").string(), "Not a directory"},
  };
  std::ofstream(t.path / "file") << "x";
  // The superuser may write anywhere; anyone else not into a read-only folder.
  if (::geteuid() != 0) {
    fs::create_directories(t.path / "locked");
    fs::permissions(t.path / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({(t.path / "locked" / "x.replay").string(), "Permission denied"});
  }
  KeyLog log;
  log.keys = {{0, kVkLeft}};
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(writeKeyLog(log, c.path, error)) << c.path;
    EXPECT_EQ(error, "zelvora: cannot write " + c.path + ": " + c.reason);
  }
}

}  // namespace
