// The generator draws everything from code alone: two runs write the same
// files with the same bytes, and the same as the build tree's assets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "catalog/cues.h"
#include "catalog/sprites.h"
#include "tests/assets/asset_files.h"

namespace {

namespace fs = std::filesystem;

// Every file under dir, by its path relative to dir, with its bytes.
std::map<std::string, std::vector<uint8_t>> filesUnder(const fs::path& dir) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), dir).generic_string();
    if (relative == "make_assets.stamp") continue;  // the build's marker, not the tool's
    files[relative] = readBytes(entry.path().string());
  }
  return files;
}

TEST(Determinism, TwoRunsWriteTheSameBytes) {
  const fs::path root =
      fs::temp_directory_path() / ("zelvora-asset-test-" + std::to_string(getpid()));
  fs::remove_all(root);
  const fs::path first = root / "first";
  const fs::path second = root / "second";
  for (const fs::path& dir : {first, second}) {
    const std::string command =
        std::string("'") + ZELVORA_MAKE_ASSETS + "' --out '" + dir.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  const auto a = filesUnder(first);
  const auto b = filesUnder(second);
  const auto built = filesUnder(kAssetDir);
  fs::remove_all(root);
  // Every file the game reads is among them.
  for (const SpriteFiles& s : kSpriteFiles) {
    EXPECT_EQ(a.count(s.image), 1u) << s.image;
    EXPECT_EQ(a.count(s.mask), 1u) << s.mask;
  }
  for (const char* cue : kCueFiles) EXPECT_EQ(a.count(cue), 1u) << cue;
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [name, bytes] : a) {
    SCOPED_TRACE(name);
    ASSERT_EQ(b.count(name), 1u);
    EXPECT_TRUE(bytes == b.at(name)) << "differs between two runs";
    ASSERT_EQ(built.count(name), 1u);
    EXPECT_TRUE(bytes == built.at(name)) << "differs from the build tree's assets";
  }
}

}  // namespace
