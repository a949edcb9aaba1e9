// The fast renderer's pixels against the plain renderer's, on the frame lists
// of real ticks, drawn from real pictures: the build's generated assets, and
// coin bitmaps replaced by ones whose masks are not the generator's (partly
// transparent edges, bits kept through, an image that is not black where its
// mask is white, a picture that covers nothing at all). Whole ticks from the
// set-up and loaded machines, single coin passes on random machines over
// canvases of odd sizes holding any pixel values, coins across every canvas
// edge, and runs of coins in the shapes a cull could get wrong. The engines'
// frame lists are compared tick by tick in replay_diff_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "catalog/sprites.h"
#include "graphics/bitmap.h"
#include "graphics/canvas.h"
#include "graphics/frame_renderer.h"
#include "graphics/game_sprites.h"
#include "graphics/sprite_cache.h"
#include "machine/coin_pass.h"
#include "machine/fast_engine.h"
#include "machine/insertion.h"
#include "replay/load_states.h"
#include "tests/engine/machine_compare.h"
#include "tests/engine/random_machine.h"
#include "tests/reference/game_tick.h"
#include "tests/reference/reference_engine.h"

namespace fs = std::filesystem;

namespace {

// One coin picture pair, as a function of the pixel: (mask, image).
struct PixelPair {
  uint32_t mask;
  uint32_t image;
};
using PictureRule = PixelPair (*)(int32_t x, int32_t y, int32_t size);

// The generator's kind of coin, but its disc not black under a white mask
// and a rim that keeps some bits and sets others.
PixelPair rimmedDisc(int32_t x, int32_t y, int32_t size) {
  const int32_t c = size - 1;
  const int32_t d = (2 * x - c) * (2 * x - c) + (2 * y - c) * (2 * y - c);
  if (d < c * c / 2) return {0xFFFFFF, 0x336699u + static_cast<uint32_t>(x * 0x010203)};
  if (d < c * c) return {0xF0F0F0, 0xFFFFFF};  // high nibbles set, low ones kept
  return {0x000000, 0xFFFFFF};                 // transparent
}

// Stripes of every kind of pixel: opaque, kept, masked channels, cleared.
PixelPair stripes(int32_t x, int32_t y, int32_t) {
  switch ((x + 2 * y) % 5) {
    case 0:
      return {0xFFFFFF, 0xC0FFEE};
    case 1:
      return {0x000000, 0xFFFFFF};
    case 2:
      return {0x0000FF, 0xFFFFFF};  // blue set, the rest kept
    case 3:
      return {0x000000, 0x00FF00};  // green kept, the rest cleared
    default:
      return {0xFF00FF, 0xFF00FF};  // red and blue set, green cleared
  }
}

// No pixel sets all of its colour: nothing can hide what lies below.
PixelPair keepsBits(int32_t x, int32_t y, int32_t) {
  return {(x + y) % 2 == 0 ? 0x800000u : 0x000000u, 0xF0F0F0};
}

struct PictureSet {
  const char* name;
  PictureRule falling;        // coin.bmp / coinmask.bmp; nullptr: the generated ones
  PictureRule lying;          // coin2.bmp / coin2mask.bmp
  int32_t size;               // side of the replaced files (scaled to the coin's)
  const char* backFile = "";  // written over back.bmp: "" keeps it, "missing", "garbage"
};

const PictureSet kPictureSets[] = {
    {"generated", nullptr, nullptr, 0},
    {"rimmed", rimmedDisc, rimmedDisc, 15},
    {"stripes_scaled", stripes, rimmedDisc, 7},
    {"keeps_bits", keepsBits, stripes, 15},
    {"no_back", nullptr, nullptr, 0, "missing"},
    {"garbage_back", rimmedDisc, rimmedDisc, 15, "garbage"},
};

void PrintTo(const PictureSet& set, std::ostream* out) {
  *out << set.name;
}

void writePair(const fs::path& dir, const char* image, const char* mask, PictureRule rule,
               int32_t size) {
  Bitmap picture(size, size), maskPicture(size, size);
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      const PixelPair p = rule(x, y, size);
      maskPicture.at(x, y) = p.mask;
      picture.at(x, y) = p.image;
    }
  }
  ASSERT_TRUE(writeFile((dir / image).string(), encodeBmp24(picture)));
  ASSERT_TRUE(writeFile((dir / mask).string(), encodeBmp24(maskPicture)));
}

// The build's assets copied into a directory of the test's own, with the
// set's coin pictures written over them; the test runs inside it.
class FramePictures : public ::testing::TestWithParam<PictureSet> {
 protected:
  void SetUp() override {
    const PictureSet& set = GetParam();
    // The test's name without its "/<set>" (a slash would make a folder in a
    // folder, the outer one left behind), and a number of this run's own:
    // two builds' tests running at once must not share a folder.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::random_device random;
    dir = fs::temp_directory_path() /
          ("zelvora-frame-diff-" + std::string(set.name) + "-" + test.substr(0, test.find('/')) +
           "-" + std::to_string(random()) + "-" + std::to_string(random()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(ZELVORA_BUILD_ASSETS)) {
      if (entry.path().extension() == ".bmp")
        fs::copy_file(entry.path(), dir / entry.path().filename());
    }
    ASSERT_TRUE(fs::exists(dir / "coin2.bmp")) << "no generated assets in " << ZELVORA_BUILD_ASSETS;
    if (set.falling != nullptr) {
      const SpriteFiles& falling = spriteFiles(SpriteId::FallingCoin);
      const SpriteFiles& lying = spriteFiles(SpriteId::LyingCoin);
      writePair(dir, falling.image, falling.mask, set.falling, set.size);
      writePair(dir, lying.image, lying.mask, set.lying, set.size);
    }
    if (std::string(set.backFile) == "missing") fs::remove(dir / "back.bmp");
    if (std::string(set.backFile) == "garbage") {
      ASSERT_TRUE(writeFile((dir / "back.bmp").string(), {'B', 'M', 1, 2, 3}));
    }
    previous = fs::current_path();
    fs::current_path(dir);
    clearSpriteCache();
  }
  void TearDown() override {
    fs::current_path(previous);
    clearSpriteCache();
    fs::remove_all(dir);
  }
  fs::path dir, previous;
};

bool samePixels(const Canvas& a, const Canvas& b) {
  return a.width == b.width && a.height == b.height &&
         std::memcmp(
             a.pixels, b.pixels,
             sizeof(uint32_t) * static_cast<size_t>(a.width) * static_cast<size_t>(a.height)) == 0;
}

// Where the first differing pixel is, for the failure message.
std::string firstDifference(const Canvas& expected, const Canvas& actual) {
  for (int32_t y = 0; y < expected.height; ++y) {
    for (int32_t x = 0; x < expected.width; ++x) {
      if (expected.pixelAt(x, y) != actual.pixelAt(x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%d, %d): %08x vs %08x", static_cast<int>(x),
                      static_cast<int>(y), static_cast<unsigned>(expected.pixelAt(x, y)),
                      static_cast<unsigned>(actual.pixelAt(x, y)));
        return text;
      }
    }
  }
  return "same";
}

struct TickRun {
  const char* load;  // nullptr: the set-up machine
  int32_t ticks;
  int32_t showerCoins = 0;  // coins still due: the banner shows until they are
};

TEST_P(FramePictures, TicksDrawThePlainRenderersFrames) {
  // Enough ticks for coins to land, drop off the deck and pay out, and for
  // the pusher to turn.
  const TickRun runs[] = {{nullptr, 12}, {nullptr, 6, 2}, {"busy", 8}, {"full", 3}};
  const auto out = std::make_unique<TickOutput>();
  FastRenderer renderer;
  FastPaths taken;
  for (const TickRun& run : runs) {
    auto machine = std::make_unique<MachineState>();
    if (run.load != nullptr) {
      ASSERT_TRUE(loadMachine(*machine, run.load));
    } else {
      setupMachine(*machine);
    }
    machine->showerCoins = run.showerCoins;
    auto fastCanvas = std::make_unique<Canvas>();
    auto referenceCanvas = std::make_unique<Canvas>();
    fastCanvas->attachBuffer(1200, 800);
    referenceCanvas->attachBuffer(1200, 800);
    // Whatever the buffer held before the first frame must be cleared.
    std::mt19937 noise(7);
    for (int64_t p = 0; p < int64_t{1200} * 800; ++p) {
      fastCanvas->pixels[p] = referenceCanvas->pixels[p] = static_cast<uint32_t>(noise());
    }
    const char* name = run.load != nullptr ? run.load : "start";
    for (int32_t n = 1; n <= run.ticks; ++n) {
      {
        const SpriteFrame frame;
        tick(*machine, *out);
        drawFramePlain(out->frame, *referenceCanvas);
        renderer.draw(out->frame, *fastCanvas);
      }
      const FastPaths& paths = renderer.lastPaths();
      taken.fastClear |= paths.fastClear;
      taken.composedBackdrop |= paths.composedBackdrop;
      taken.culledCoins |= paths.culledCoins;
      taken.spriteBatch |= paths.spriteBatch;
      ASSERT_TRUE(samePixels(*referenceCanvas, *fastCanvas))
          << name << " frame of tick " << n << ": "
          << firstDifference(*referenceCanvas, *fastCanvas);
      // A coin from each chute now and then, so falling coins are drawn.
      if (n % 3 == 1) dropCoin(*machine, n % 2 == 0 ? kVkLeft : kVkRight, *out);
    }
  }
  // Without a back picture there is no fast clear (the whole canvas is
  // cleared); every other set takes every path.
  const bool back = std::string(GetParam().backFile).empty();
  EXPECT_EQ(taken, (FastPaths{back, true, true, true}));
}

// The programs draw with the fast renderer: a frame of the game's busy
// machine, drawn from the build's assets, takes each of its paths, and
// gives the plain renderer's pixels.
TEST(FastRenderer, TheGamesFrameTakesEveryPath) {
  const fs::path previous = fs::current_path();
  fs::current_path(ZELVORA_BUILD_ASSETS);
  clearSpriteCache();
  auto machine = std::make_unique<MachineState>();
  ASSERT_TRUE(loadMachine(*machine, "busy"));
  const auto out = std::make_unique<TickOutput>();
  auto fastCanvas = std::make_unique<Canvas>();
  auto plainCanvas = std::make_unique<Canvas>();
  fastCanvas->attachBuffer(1200, 800);
  plainCanvas->attachBuffer(1200, 800);
  FastRenderer renderer;
  for (int32_t n = 1; n <= 3; ++n) {
    const SpriteFrame frame;
    tick(*machine, *out);
    renderer.draw(out->frame, *fastCanvas);
    drawFramePlain(out->frame, *plainCanvas);
    EXPECT_EQ(renderer.lastPaths(), (FastPaths{true, true, true, true})) << "tick " << n;
    EXPECT_TRUE(samePixels(*plainCanvas, *fastCanvas)) << "tick " << n;
  }
  // A frame with no frame list draws nothing but leaves the machine as a
  // drawn one does.
  auto undrawn = std::make_unique<MachineState>();
  *undrawn = *machine;
  tick(*machine, *out);
  const auto noFrame = std::make_unique<TickOutput>();
  noFrame->frame.drawing = false;
  tick(*undrawn, *noFrame);
  EXPECT_EQ(machineDifference(*machine, *undrawn), "");
  EXPECT_EQ(outputDifference(*out, *noFrame), "");
  EXPECT_TRUE(noFrame->frame.ops().empty());
  EXPECT_TRUE(noFrame->frame.coins().empty());
  EXPECT_FALSE(out->frame.coins().empty());
  clearSpriteCache();
  fs::current_path(previous);
}

// Dense heaps of lying coins across the canvas's edges and corners, in the
// free slots: coins that cover each other where only part of them lies on
// the canvas.
void pileAtEdges(MachineState& m, int32_t width, int32_t height, std::mt19937& g) {
  auto near = [&](int32_t extent) {
    const int32_t edge = g() % 2 == 0 ? 0 : extent;
    return edge - kCoinSize + static_cast<int32_t>(g() % (kCoinSize + 4));
  };
  for (int32_t slot = 0; slot < kCoinSlots; ++slot) {
    if (m.coinState[slot] != Free || g() % 3 != 0) continue;
    m.coinState[slot] = g() % 4 == 0 ? OnPusher : OnField;
    const bool alongTop = g() % 2 == 0;
    m.coinX[slot] =
        alongTop ? static_cast<int32_t>(g() % static_cast<uint32_t>(width + 1)) - 8 : near(width);
    m.coinY[slot] =
        alongTop ? near(height) : static_cast<int32_t>(g() % static_cast<uint32_t>(height + 1)) - 8;
  }
}

// A picture replaced between frames shows from the next frame, in both
// engines alike; so does one that goes missing and comes back. The coin
// pictures change too: whatever a flush worked out from the old ones must
// not outlive them.
TEST_P(FramePictures, ReplacedPicturesShowFromTheNextFrame) {
  auto fast = std::make_unique<MachineState>();
  setupMachine(*fast);
  FastRenderer renderer;
  auto fastCanvas = std::make_unique<Canvas>();
  auto referenceCanvas = std::make_unique<Canvas>();
  fastCanvas->attachBuffer(1200, 800);
  referenceCanvas->attachBuffer(1200, 800);
  const auto out = std::make_unique<TickOutput>();
  const std::string base = (dir / "base.bmp").string();
  const std::string top = (dir / "top.bmp").string();
  // The stroke runs -2, -1, 0, 1, 0, -1, -2, -3, -4, -3, -2, -1, 0, 1: each
  // change comes at a stroke whose frame was drawn before.
  const SpriteFiles& falling = spriteFiles(SpriteId::FallingCoin);
  const SpriteFiles& lying = spriteFiles(SpriteId::LyingCoin);
  for (int32_t n = 1; n <= 14; ++n) {
    if (n % 2 == 1) dropCoin(*fast, kVkLeft, *out);  // falling coins to draw
    if (n == 3) writePair(dir, lying.image, lying.mask, stripes, 15);
    if (n == 4) writePair(dir, falling.image, falling.mask, keepsBits, 15);
    if (n == 8) writePair(dir, lying.image, lying.mask, rimmedDisc, 15);
    if (n == 9) fs::remove(dir / falling.mask);
    if (n == 11) writePair(dir, falling.image, falling.mask, rimmedDisc, 9);
    if (n == 5) {
      ASSERT_TRUE(writeFile((dir / "basemask.bmp").string(), encodeBmp24(Bitmap(9, 9, 0x00FF00))));
    }
    if (n == 6) {
      Bitmap other(217, 240, 0x123456);
      for (int32_t x = 0; x < 217; ++x) other.at(x, x % 240) = 0xFFFFFF;
      ASSERT_TRUE(writeFile(base, encodeBmp24(other)));
    }
    if (n == 7) {
      ASSERT_TRUE(writeFile(top, encodeBmp24(Bitmap(5, 3, 0xABCDEF))));  // scaled up
    }
    if (n == 10) fs::remove(top);
    if (n == 12) {
      ASSERT_TRUE(writeFile(top, encodeBmp24(Bitmap(165, 162, 0x0F0F0F))));
    }
    {
      const SpriteFrame frame;
      tick(*fast, *out);
      drawFramePlain(out->frame, *referenceCanvas);
      renderer.draw(out->frame, *fastCanvas);
    }
    ASSERT_TRUE(samePixels(*referenceCanvas, *fastCanvas))
        << "frame of tick " << n << ": " << firstDifference(*referenceCanvas, *fastCanvas);
  }
  EXPECT_EQ(fastCanvas->pixelAt(fast->machineX + 30, fast->machineY - 120), 0x0F0F0Fu)
      << "the last top picture shows";
}

TEST_P(FramePictures, CoinPassesDrawTheReferencePixels) {
  struct CanvasSize {
    int32_t width, height;
  };
  // The game's canvas, one narrower than the machine's area whose width is
  // no multiple of 4 or 64, and one smaller than a coin.
  const CanvasSize sizes[] = {{1200, 800}, {203, 157}, {13, 9}};
  auto start = std::make_unique<MachineState>();
  auto reference = std::make_unique<MachineState>();
  auto fast = std::make_unique<MachineState>();
  const auto out = std::make_unique<TickOutput>();
  int32_t drawn = 0;
  for (int32_t n = 0; n < 60; ++n) {
    const uint32_t seed = static_cast<uint32_t>(n) * 2654435761u + 17u;
    std::mt19937 g(seed);
    randomMachine(*start, g);
    const CanvasSize size = sizes[n % 3];
    if (n % 4 >= 2) pileAtEdges(*start, size.width, size.height, g);
    Canvas referenceCanvas, fastCanvas;
    referenceCanvas.attachBuffer(size.width, size.height);
    fastCanvas.attachBuffer(size.width, size.height);
    // Half the passes draw over black, half over any pixel values, the top
    // byte included.
    const bool overNoise = n % 2 == 1;
    if (overNoise) {
      for (int64_t p = 0; p < int64_t{size.width} * size.height; ++p) {
        referenceCanvas.pixels[p] = fastCanvas.pixels[p] = static_cast<uint32_t>(g());
      }
    } else {
      referenceCanvas.clearBlack();
      fastCanvas.clearBlack();
    }
    *reference = *start;
    *fast = *start;
    out->clear();
    beginSpriteFrame();
    out->frame.reset();
    coinPass<ReferenceEngine>(*reference, *out);
    drawFramePlain(out->frame, referenceCanvas);
    endSpriteFrame();
    out->clear();
    beginSpriteFrame();
    out->frame.reset();
    coinPass<FastEngine>(*fast, *out);
    testRenderer().draw(out->frame, fastCanvas);
    endSpriteFrame();
    ASSERT_EQ(machineDifference(*reference, *fast), "") << "seed " << seed;
    ASSERT_TRUE(samePixels(referenceCanvas, fastCanvas))
        << "seed " << seed << " canvas " << size.width << "x" << size.height << ": "
        << firstDifference(referenceCanvas, fastCanvas);
    if (!overNoise) {
      drawn +=
          !std::all_of(fastCanvas.pixels, fastCanvas.pixels + int64_t{size.width} * size.height,
                       [](uint32_t p) { return p == 0; });
      // The next clear must still leave every pixel black.
      fastCanvas.clearBlack();
      ASSERT_TRUE(std::all_of(fastCanvas.pixels,
                              fastCanvas.pixels + int64_t{size.width} * size.height,
                              [](uint32_t p) { return p == 0; }))
          << "seed " << seed << ": the clear after the pass left pixels";
    }
  }
  EXPECT_GT(drawn, 10) << "the passes must draw coins for the comparison to mean much";
}

// Queues of coin sprites in the shapes a batch that leaves out covered coins
// could get wrong, each drawn by the batch and coin by coin.
TEST_P(FramePictures, CoinBatchesDrawWhatEachCoinDrawnAtOnceWould) {
  struct QueuedSprite {
    int32_t x, y;
    bool lying;
  };
  struct QueueShape {
    const char* name;
    std::vector<QueuedSprite> sprites;
  };
  std::vector<QueuedSprite> stack(40, QueuedSprite{100, 60, true});
  std::vector<QueuedSprite> firstSticksOut = stack;
  firstSticksOut.front() = {96, 57, false};
  std::vector<QueuedSprite> lastSticksOut = stack;
  lastSticksOut.back() = {104, 63, false};
  std::vector<QueuedSprite> alternating;  // hidden, shown, hidden, ... across two piles
  for (int32_t n = 0; n < 30; ++n) {
    alternating.push_back({20, 20, n % 3 == 0});
    alternating.push_back({150, 90 + n % 2, n % 2 == 0});
  }
  std::vector<QueuedSprite> offCanvasBetween = {
      {50, 50, false}, {-40, 50, true}, {50, 50, true}, {50, 900, false}, {52, 51, false}};
  const QueueShape shapes[] = {
      {"one coin", {{10, 10, false}}},
      {"a stack: only the last shows", stack},
      {"the first of a stack sticks out", firstSticksOut},
      {"the last of a stack sticks out", lastSticksOut},
      {"hidden and shown coins alternate", alternating},
      {"coins off the canvas between", offCanvasBetween},
      {"every coin off the canvas", {{-20, 5, false}, {5, -20, true}, {300, 5, false}}},
      {"coins far beyond every edge around shown ones",
       {{-2000000000, 40, true},
        {60, 40, false},
        {2000000000, -2000000000, false},
        {61, 41, true},
        {40, 2000000000, true},
        {195, 150, false}}},
      {"coins across the edges among coins inside",
       {{-7, 30, true},
        {-5, 31, false},
        {30, 30, true},
        {196, 150, true},
        {190, -3, false},
        {31, 30, false}}},
  };
  for (const QueueShape& shape : shapes) {
    Canvas each, batched;
    each.attachBuffer(203, 157);
    batched.attachBuffer(203, 157);
    std::mt19937 g(7);
    for (int64_t p = 0; p < int64_t{each.width} * each.height; ++p) {
      each.pixels[p] = batched.pixels[p] = static_cast<uint32_t>(g());
    }
    beginSpriteFrame();
    for (const QueuedSprite& q : shape.sprites)
      drawSprite(each, q.lying ? SpriteId::LyingCoin : SpriteId::FallingCoin, q.x, q.y);
    endSpriteFrame();
    beginSpriteFrame();
    auto frame = std::make_unique<FrameList>();
    for (const QueuedSprite& q : shape.sprites) frame->coin(q.x, q.y, q.lying);
    testRenderer().draw(*frame, batched);
    endSpriteFrame();
    ASSERT_TRUE(samePixels(each, batched)) << shape.name << ": " << firstDifference(each, batched);
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, FramePictures, ::testing::ValuesIn(kPictureSets),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
