// The asset search both programs use: the installed, build-tree and unpacked
// layouts, and every place named when none exists.
#include "replay/asset_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::weakly_canonical(fs::temp_directory_path()) /
           ("zelvora-assets-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

TEST(AssetDir, FindsTheBuildTreeInstalledAndUnpackedLayouts) {
  TempDir t;
  const fs::path build = t.path / "build";
  fs::create_directories(build / "shell" / "sdl");
  fs::create_directories(build / "replay");
  fs::create_directories(build / "assets");
  const fs::path prefix = t.path / "usr";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "zelvora");
  const fs::path unpacked = t.path / "zelvora-1.0";
  fs::create_directories(unpacked / "assets");
  const fs::path zip = t.path / "Zelvora-win64";
  fs::create_directories(zip);
  std::ofstream(zip / "back.bmp") << "BM";

  const struct {
    std::string exeDir;
    fs::path found;
  } cases[] = {
      {(build / "shell" / "sdl").string() + "/", build / "assets"},  // the game, as SDL names it
      {(build / "replay").string(), build / "assets"},               // the runner
      {(prefix / "bin").string(), prefix / "share" / "zelvora"},
      {(prefix / "bin").string() + "//", prefix / "share" / "zelvora"},
      {unpacked.string(), unpacked / "assets"},
      {zip.string(), zip},  // the files beside the program
  };
  for (const auto& c : cases) EXPECT_EQ(findAssetDir(c.exeDir).found, c.found.string()) << c.exeDir;
}

TEST(AssetDir, BesideTheProgramComesFirst) {
  TempDir t;
  fs::create_directories(t.path / "bin" / "assets");
  fs::create_directories(t.path / "share" / "zelvora");
  EXPECT_EQ(findAssetDir((t.path / "bin").string()).found, (t.path / "bin" / "assets").string());
}

TEST(AssetDir, ReportsEveryPlaceWhenNoneExists) {
  TempDir t;
  fs::create_directories(t.path / "a" / "b");
  const AssetSearch search = findAssetDir((t.path / "a" / "b").string());
  EXPECT_TRUE(search.found.empty());
  const std::vector<std::string> expected = {
      (t.path / "a" / "b" / "assets").string(),
      (t.path / "a" / "b").string(),
      (t.path / "a" / "assets").string(),
      (t.path / "assets").string(),
      (t.path / "a" / "share" / "zelvora").string(),
  };
  EXPECT_EQ(search.looked, expected);
}

TEST(AssetDir, ProgramDirectoryIsThisTestsFolder) {
  const fs::path self = fs::canonical("/proc/self/exe");
  EXPECT_EQ(programDirectory("replay_tests"), self.parent_path().string());
}

}  // namespace
