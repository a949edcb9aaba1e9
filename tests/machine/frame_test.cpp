// Frame composition: each sprite where it belongs, in its layer, drawn from
// plain-colour test assets.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>
#include <string>

#include "catalog/sprites.h"
#include "graphics/bitmap.h"
#include "tests/machine/machine_test_support.h"
#include "tests/reference/game_tick.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kBack = 0x200000, kBase = 0x002000, kBar = 0x000020, kTop = 0x202000,
                   kBanner = 0x002020, kGate = 0x200020, kCoin = 0x404000, kCoin2 = 0x004040,
                   kBonus = 0x400040, kMagic = 0x404040, kClean = 0x800000, kClean2 = 0x008000;
// Indexed by SpriteId.
constexpr std::array<uint32_t, kSpriteCount> kColours{
    kBack, kBase, kBar, kTop, kBanner, kGate, kCoin, kCoin2, kBonus, kMagic, kClean, kClean2};

// Writes every bitmap the game names as a solid colour with an opaque mask.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A name of its own: another build's tests may run at the same time.
    std::random_device random;
    dir = fs::temp_directory_path() /
          ("zelvora-frame-" + std::to_string(random()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    for (size_t id = 0; id < kSpriteCount; ++id) {
      const SpriteFiles& s = kSpriteFiles[id];
      writeFile((dir / s.image).string(), encodeBmp24(Bitmap(8, 8, kColours[id])));
      if (std::string(s.mask) != s.image) {
        writeFile((dir / s.mask).string(), encodeBmp24(Bitmap(8, 8, 0xFFFFFF)));
      }
    }
    previous = fs::current_path();
    fs::current_path(dir);
    m = emptyMachine();
    setupMachine(*m);
    m->coinState.fill(Free);
    m->contact.clearAll();
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(dir);
  }
  uint32_t at(int32_t x, int32_t y) { return testCanvas().pixelAt(x, y); }

  fs::path dir, previous;
  std::unique_ptr<MachineState> m;
};

}  // namespace

TEST_F(FrameTest, LayersFromBackdropToBonusMarkers) {
  putCoin(*m, 10, OnField, 270, 300);
  putCoin(*m, 11, OnField, 195, 245);  // shoved onto the face (252), under the magician
  putCoin(*m, 4900, OnField, 110, 300);
  m->magicTimer = 5;
  tick(*m, testCanvas(), testOutput());  // stroke -2, gate offset 12

  EXPECT_EQ(at(105, 25), kBack);
  EXPECT_EQ(at(102, 300), kBase);
  EXPECT_EQ(at(150, 240), kBar);   // bar at (116, 162), 185 x 95
  EXPECT_EQ(at(115, 240), kBase);  // just left of the bar
  EXPECT_EQ(at(130, 30), kTop);
  EXPECT_EQ(at(138, 150), kGate);  // gate at (138, 140), 25 x 20
  EXPECT_EQ(at(163, 150), kTop);
  EXPECT_EQ(at(148, 118), 0xFFFF00u);  // reel frame, top line of cell 0, row 2
  EXPECT_EQ(at(149, 80), 0xFF0000u);   // lamp 0
  EXPECT_EQ(at(168, 80), 0xFF0000u);   // lamp 1
  EXPECT_EQ(at(187, 80), kTop);        // lamp 2 is not lit
  EXPECT_EQ(at(277, 307), kCoin2);
  EXPECT_EQ(at(200, 258), kMagic);  // the magician covers the coins
  EXPECT_EQ(at(115, 305), kBonus);  // the marker covers its coin
  EXPECT_EQ(at(107, 276), kBonus);  // and rises 24 pixels above it
  EXPECT_EQ(at(106, 276), kBase);
  EXPECT_EQ(at(600, 600), 0u);  // the rest of the buffer is black
  bool hudInk = false;
  for (int32_t y = 10; y < 30; ++y) {
    for (int32_t x = 5; x < 80; ++x) hudInk |= at(x, y) == 0xFFFFFFu;
  }
  EXPECT_TRUE(hudInk);
}

TEST_F(FrameTest, BannerOnlyWhileCoinsAreStillDue) {
  m->showerCoins = 100;
  tick(*m, testCanvas(), testOutput());
  EXPECT_EQ(m->showerCoins, 50);
  EXPECT_EQ(at(130, 30), kBanner);
  tick(*m, testCanvas(), testOutput());
  EXPECT_EQ(m->showerCoins, 0);
  EXPECT_EQ(at(130, 30), kTop);
}

TEST_F(FrameTest, PusherBarSizeFollowsTheStroke) {
  // After the tick's advance the stroke is -2: bar at (116, 162), 185 x 95.
  tick(*m, testCanvas(), testOutput());
  EXPECT_EQ(at(116, 200), kBar);
  EXPECT_EQ(at(300, 200), kBar);
  EXPECT_EQ(at(301, 200), kBase);
  EXPECT_EQ(at(200, 256), kBar);
  EXPECT_EQ(at(200, 257), kBase);
}

TEST_F(FrameTest, SweeperAndFallingCoin) {
  m->cleanTimer = 30;  // v = 28: "clean.bmp" at machineX + 70
  putCoin(*m, 0, Dropping, 150, 100, 30);
  tick(*m, testCanvas(), testOutput());
  EXPECT_EQ(at(175, 245), kClean);
  EXPECT_EQ(at(152, 138), kCoin);  // fell to y 136
}
