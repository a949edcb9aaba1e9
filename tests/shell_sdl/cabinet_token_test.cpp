// The player's token for a cabinet's server: one file per host and port in
// the state folder, the player's alone (0600 in a 0700 folder), replaced
// whole; a file that does not hold a token reads as none.
#include "shell/sdl/cabinet_token.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class CabinetToken : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("zelvora-token-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    if (const char* old = std::getenv("XDG_STATE_HOME")) oldState = old;
    setenv("XDG_STATE_HOME", root.c_str(), 1);
  }
  void TearDown() override {
    if (oldState.empty()) {
      unsetenv("XDG_STATE_HOME");
    } else {
      setenv("XDG_STATE_HOME", oldState.c_str(), 1);
    }
    fs::remove_all(root);
  }
  static unsigned modeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777u : 0u;
  }
  fs::path root;
  std::string oldState;
};

const std::string kToken(64, 'a');

TEST_F(CabinetToken, OneFilePerServerInTheStateFolder) {
  const fs::path folder = root / "zelvora" / "cabinet-tokens";
  EXPECT_EQ(cabinetTokenPath("192.168.1.2", "8720"), (folder / "192.168.1.2_8720").string());
  EXPECT_EQ(cabinetTokenPath("my-box.lan", "1"), (folder / "my-box.lan_1").string());
  // No host makes a path that leaves the folder or names another file.
  EXPECT_EQ(cabinetTokenPath("::1", "9"), (folder / "__1_9").string());
  EXPECT_EQ(cabinetTokenPath("../..", "9"), (folder / ".._.._9").string());
  EXPECT_EQ(fs::path(cabinetTokenPath("a/b", "9")).parent_path(), folder);
}

TEST_F(CabinetToken, WrittenForThePlayerAloneAndReadBack) {
  const std::string path = cabinetTokenPath("127.0.0.1", "8720");
  EXPECT_EQ(readCabinetToken(path), "");  // none yet
  const mode_t old = ::umask(0);  // a lax umask does not open it to others
  std::string error;
  const bool wrote = writeCabinetToken(path, kToken, error);
  ::umask(old);
  ASSERT_TRUE(wrote) << error;
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(modeOf(fs::path(path).parent_path()), 0700u);
  EXPECT_EQ(readCabinetToken(path), kToken);
  // Replaced whole, nothing left beside it.
  const std::string next(64, 'b');
  ASSERT_TRUE(writeCabinetToken(path, next, error)) << error;
  EXPECT_EQ(readCabinetToken(path), next);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

TEST_F(CabinetToken, AFileWithoutATokenReadsAsNone) {
  const std::string path = cabinetTokenPath("h", "1");
  fs::create_directories(fs::path(path).parent_path());
  for (const std::string& text : {std::string(), std::string("short\n"), std::string(64, 'x') + "!",
                                  std::string(300, 'c'), "\n" + kToken}) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    EXPECT_EQ(readCabinetToken(path), "") << text;
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << kToken << "\n";
  EXPECT_EQ(readCabinetToken(path), kToken);
  // A server's token that is not one is not kept; an unwritable place says so.
  std::string error;
  EXPECT_FALSE(writeCabinetToken(path, "x y", error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  std::ofstream(root / "blocker") << "x";
  EXPECT_FALSE(writeCabinetToken((root / "blocker" / "t").string(), kToken, error));
  EXPECT_NE(error.find("blocker"), std::string::npos) << error;
}

}  // namespace
