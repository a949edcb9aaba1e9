#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "machine/insertion.h"
#include "machine/machine_state.h"
#include "machine/tick.h"
#include "shell/sdl/asset_dir.h"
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

TEST(AssetDir, FindsTheBuildTreeInstalledAndUnpackedLayouts) {
  TempDir t;
  const fs::path build = t.path / "build";
  fs::create_directories(build / "shell" / "sdl");
  fs::create_directories(build / "assets");
  EXPECT_EQ(findAssetDir((build / "shell" / "sdl").string() + "/").found,
            (build / "assets").string());

  const fs::path prefix = t.path / "usr";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "zelvora");
  EXPECT_EQ(findAssetDir((prefix / "bin").string()).found, (prefix / "share" / "zelvora").string());

  const fs::path unpacked = t.path / "zelvora-1.0";
  fs::create_directories(unpacked / "assets");
  EXPECT_EQ(findAssetDir(unpacked.string()).found, (unpacked / "assets").string());
}

TEST(AssetDir, ReportsEveryPlaceWhenNoneExists) {
  TempDir t;
  fs::create_directories(t.path / "a" / "b");
  const AssetSearch search = findAssetDir((t.path / "a" / "b").string());
  EXPECT_TRUE(search.found.empty());
  ASSERT_EQ(search.looked.size(), 4u);
  EXPECT_EQ(search.looked[0], (t.path / "a" / "b" / "assets").string());
  EXPECT_EQ(search.looked[3], (t.path / "a" / "share" / "zelvora").string());
}

TEST(KeyLog, ReplayKeysPlayAtTheirTickAndAreRecordedThere) {
  // The machine record is megabytes large: not on the stack.
  auto machine = std::make_unique<MachineState>();
  MachineState& m = *machine;
  setupMachine(m);
  KeyLog log;
  log.recording = true;
  const std::vector<ReplayKey> keys = {{0, kVkRight}, {2, kVkLeft}, {2, 0x41}, {5, kVkRight}};
  size_t next = playReplayKeys(m, log, keys, 0, 0);
  EXPECT_EQ(next, 1u);
  EXPECT_EQ(m.credits, 9);
  next = playReplayKeys(m, log, keys, next, 1);
  EXPECT_EQ(next, 1u);
  next = playReplayKeys(m, log, keys, next, 2);
  EXPECT_EQ(next, 3u);
  EXPECT_EQ(m.credits, 8);
  EXPECT_EQ(log.keys, std::vector<ReplayKey>(keys.begin(), keys.begin() + 3));
}

TEST(KeyLog, WrittenLogReadsBackAsTheSameKeys) {
  TempDir t;
  KeyLog log;
  log.keys = {{0, kVkLeft}, {3, kVkRight}, {3, 0x20}, {17, 0x70}};
  std::string error;
  const std::string path = (t.path / "keys.replay").string();
  ASSERT_TRUE(writeKeyLog(log, path, error)) << error;
  const ReplayParse back = readReplayFile(path);
  EXPECT_EQ(back.error, "");
  EXPECT_EQ(back.keys, log.keys);
  EXPECT_FALSE(writeKeyLog(log, (t.path / "no" / "such" / "dir").string(), error));
  EXPECT_NE(error.find("no/such/dir"), std::string::npos);
}

}  // namespace
