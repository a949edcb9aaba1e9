// Canvas::drawSprite and the game's sprites drawn by id: (D | mask) & image
// over the clipped rectangle, files read by bare name from the working
// directory, and the cache that must show a changed file from the next call
// (or, inside a sprite frame, from the next frame), while inside frames an
// unchanged file costs no stamp where the file watch works (Linux) and one
// stamp per frame where it does not (Windows).
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <string>

#include "files/file_stamp.h"
#include "files/file_watch.h"
#include "graphics/bitmap.h"
#include "graphics/canvas.h"
#include "graphics/game_sprites.h"
#include "graphics/sprite_cache.h"
#include "tests/bitmap/bmp_builder.h"
#include "tests/bitmap/temp_dir.h"
#include "tests/bitmap/write_time.h"
#include "tests/files/file_changes.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

constexpr int32_t kSide = 200;

// A back buffer whose every pixel differs from its neighbours.
uint32_t background(int32_t x, int32_t y) {
  return (static_cast<uint32_t>(x) * 0x010307u + static_cast<uint32_t>(y) * 0x0B0D11u) & 0xFFFFFF;
}

// A picture of varying colours.
Bitmap pattern(int32_t width, int32_t height, uint32_t seed) {
  Bitmap bitmap(width, height);
  for (size_t i = 0; i < bitmap.pixels.size(); ++i) {
    bitmap.pixels[i] = static_cast<uint32_t>((i + 1) * 0x9E3779B9u * seed) & 0xFFFFFF;
  }
  return bitmap;
}

void save(const char* name, const Bitmap& bitmap) {
  ASSERT_TRUE(writeFile(name, encodeBmp24(bitmap)));
}

class SpriteTest : public testing::Test {
 protected:
  void SetUp() override {
    clearSpriteCache();
    endSpriteFrame();
    canvas.attachBuffer(kSide, kSide);
    paintBackground();
  }
  void TearDown() override {
    endSpriteFrame();
    clearSpriteCache();
  }

  void paintBackground() {
    for (int32_t y = 0; y < kSide; ++y) {
      for (int32_t x = 0; x < kSide; ++x) canvas.pixels[y * kSide + x] = background(x, y);
    }
  }

  // Every pixel outside [left, right) x [top, bottom) still shows the background.
  void expectUntouchedOutside(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    for (int32_t y = 0; y < kSide; ++y) {
      for (int32_t x = 0; x < kSide; ++x) {
        if (x >= left && x < right && y >= top && y < bottom) continue;
        ASSERT_EQ(canvas.pixelAt(x, y), background(x, y)) << x << "," << y;
      }
    }
  }

  // The rectangle at (x, y) shows (D | mask) & image, clipped.
  void expectComposite(int32_t x, int32_t y, const Bitmap& image, const Bitmap& mask) {
    for (int32_t sy = 0; sy < image.height; ++sy) {
      for (int32_t sx = 0; sx < image.width; ++sx) {
        const int32_t cx = x + sx;
        const int32_t cy = y + sy;
        if (cx < 0 || cy < 0 || cx >= kSide || cy >= kSide) continue;
        ASSERT_EQ(canvas.pixelAt(cx, cy), (background(cx, cy) | mask.at(sx, sy)) & image.at(sx, sy))
            << cx << "," << cy;
      }
    }
  }

  void expectUnchanged() { expectUntouchedOutside(0, 0, 0, 0); }

  TempDir dir{true};
  Canvas canvas;
};

TEST_F(SpriteTest, SameFileForImageAndMaskIsAnOpaqueCopyOfTheScaledPicture) {
  const Bitmap picture = pattern(30, 30, 3);
  save("pic.bmp", picture);
  canvas.drawSprite(20, 30, "pic.bmp", "pic.bmp", 15, 15);
  const Bitmap scaled = scaleNearest(picture, 15, 15);
  for (int32_t y = 0; y < 15; ++y) {
    for (int32_t x = 0; x < 15; ++x) ASSERT_EQ(canvas.pixelAt(20 + x, 30 + y), scaled.at(x, y));
  }
  expectUntouchedOutside(20, 30, 35, 45);
}

TEST_F(SpriteTest, MaskRules) {
  struct Case {
    const char* name;
    uint32_t maskColour;
    bool whiteImage;
  };
  const Case cases[] = {
      {"white-mask-opaque", 0xFFFFFF, false},
      {"black-mask-white-image-unchanged", 0x000000, true},
      {"black-mask-colour-image-darkened", 0x000000, false},
      {"coloured-mask", 0x5A0FF0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    paintBackground();
    const Bitmap image = c.whiteImage ? Bitmap(15, 15, 0xFFFFFF) : pattern(15, 15, 5);
    const Bitmap mask(15, 15, c.maskColour);
    // Names of their own: a file rewritten at the same size within one step
    // of the file system's clock keeps its stamp.
    const std::string imageName = std::string("img-") + c.name + ".bmp";
    const std::string maskName = std::string("msk-") + c.name + ".bmp";
    save(imageName.c_str(), image);
    save(maskName.c_str(), mask);
    canvas.drawSprite(40, 50, imageName.c_str(), maskName.c_str(), 15, 15);
    expectComposite(40, 50, image, mask);
    if (c.maskColour == 0xFFFFFF) {
      EXPECT_EQ(canvas.pixelAt(40, 50), image.at(0, 0));
    }
    if (c.whiteImage) expectUnchanged();
    expectUntouchedOutside(40, 50, 55, 65);
  }
}

TEST_F(SpriteTest, OneBitMaskScaledDown) {
  const Bitmap image = pattern(30, 30, 7);
  Bitmap mask(30, 30);
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 30; ++x) mask.at(x, y) = (x / 4 + y / 4) % 2 != 0 ? 0xFFFFFF : 0;
  }
  save("coin.bmp", image);
  ASSERT_TRUE(writeFile("coinmask.bmp", encodeBmp1(mask)));
  canvas.drawSprite(100, 100, "coin.bmp", "coinmask.bmp", 15, 15);
  expectComposite(100, 100, scaleNearest(image, 15, 15), scaleNearest(mask, 15, 15));
  expectUntouchedOutside(100, 100, 115, 115);
}

TEST_F(SpriteTest, ClippedAtEveryEdge) {
  const Bitmap picture = pattern(15, 15, 11);
  save("pic.bmp", picture);
  const int32_t positions[][2] = {{-5, 50}, {190, 50}, {50, -7}, {50, 193}, {-14, -14}, {199, 199}};
  for (const auto& p : positions) {
    SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
    paintBackground();
    canvas.drawSprite(p[0], p[1], "pic.bmp", "pic.bmp", 15, 15);
    expectComposite(p[0], p[1], picture, picture);
    expectUntouchedOutside(p[0], p[1], p[0] + 15, p[1] + 15);
  }
}

TEST_F(SpriteTest, WhollyOutsideOrEmptyChangesNothing) {
  save("pic.bmp", pattern(15, 15, 13));
  const int32_t boxes[][4] = {
      {-15, 50, 15, 15},
      {200, 50, 15, 15},
      {50, -15, 15, 15},
      {50, 200, 15, 15},
      {INT_MAX, INT_MAX, 15, 15},
      {INT_MIN, INT_MIN, 15, 15},
      {INT_MAX - 3, 0, 100, 100},
      {10, 10, 0, 15},
      {10, 10, 15, 0},
      {10, 10, -15, 15},
      {10, 10, 15, INT_MIN},
  };
  for (const auto& b : boxes) {
    canvas.drawSprite(b[0], b[1], "pic.bmp", "pic.bmp", b[2], b[3]);
  }
  expectUnchanged();
}

TEST_F(SpriteTest, UnattachedCanvasDrawsNothing) {
  save("pic.bmp", pattern(15, 15, 13));
  Canvas unattached;
  ASSERT_FALSE(unattached.attached());
  unattached.drawSprite(0, 0, "pic.bmp", "pic.bmp", 15, 15);
  canvas.drawSprite(0, 0, nullptr, "pic.bmp", 15, 15);
  canvas.drawSprite(0, 0, "pic.bmp", nullptr, 15, 15);
  expectUnchanged();
}

TEST_F(SpriteTest, MissingOrBadFileDrawsNothingAndIsLookedForAgain) {
  const Bitmap image = pattern(15, 15, 17);
  save("img.bmp", image);
  canvas.drawSprite(10, 10, "img.bmp", "missing.bmp", 15, 15);
  canvas.drawSprite(10, 10, "missing.bmp", "img.bmp", 15, 15);
  ASSERT_TRUE(writeFile("bad.bmp", {'B', 'M', 1, 2, 3}));
  canvas.drawSprite(10, 10, "img.bmp", "bad.bmp", 15, 15);
  canvas.drawSprite(10, 10, "bad.bmp", "bad.bmp", 15, 15);
  expectUnchanged();

  const Bitmap mask(15, 15, 0xFFFFFF);
  save("missing.bmp", mask);
  canvas.drawSprite(10, 10, "img.bmp", "missing.bmp", 15, 15);
  expectComposite(10, 10, image, mask);
}

// A sound picture with more pixels than a sprite's file may hold draws
// nothing, as a missing file does: it is refused from its headers, before
// its pixels are read, and named in one warning per version of the file,
// however many frames and sizes look it up. A picture four times the size of
// the game's largest still draws.
TEST_F(SpriteTest, APictureTooLargeForASpriteDrawsNothingWithOneWarningPerVersion) {
  // Whole files at 8 bits a pixel: just over the limit, and one row more.
  const int32_t width = 1200;
  const int32_t height = static_cast<int32_t>(kMaxSpriteFilePixels / width + 1);
  const auto tooLarge = [&](int32_t rows) {
    BmpParts parts;
    parts.width = width;
    parts.height = rows;
    parts.bitsPerPixel = 8;
    parts.palette = {0x336699};
    parts.pixelData.assign(static_cast<size_t>(width) * rows, 0);
    return buildBmp(parts);
  };
  ASSERT_TRUE(writeFile("base.bmp", tooLarge(height)));
  ASSERT_TRUE(writeFile("big.bmp", tooLarge(height)));
  save("basemask.bmp", Bitmap(1, 1, 0));
  const auto drawFrames = [&](int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      SpriteFrame open;
      drawSprite(canvas, SpriteId::Base, 0, 0);
      drawSprite(canvas, SpriteId::Base, 10, 10, 100, 120);
      canvas.drawSprite(0, 0, "big.bmp", "big.bmp", 15, 15);
      canvas.drawSprite(0, 0, "big.bmp", "big.bmp", 30, 30);
    }
  };
  const auto linesNaming = [](const std::string& text, const std::string& name) {
    int count = 0;
    for (size_t at = 0;
         (at = text.find("zelvora: " + name + " is not drawn", at)) != std::string::npos; ++at) {
      ++count;
    }
    return count;
  };

  testing::internal::CaptureStderr();
  const uint64_t before = bmpFileBytesRead();
  drawFrames(5);
  const uint64_t bytesRead = bmpFileBytesRead() - before;
  std::string warnings = testing::internal::GetCapturedStderr();
  expectUnchanged();
  // Each of the four sizes read one file's headers (and the tiny mask).
  EXPECT_LT(bytesRead, 2048u);
  EXPECT_EQ(linesNaming(warnings, "base.bmp"), 1) << warnings;
  EXPECT_EQ(linesNaming(warnings, "big.bmp"), 1) << warnings;
  EXPECT_NE(warnings.find(std::to_string(width) + " x " + std::to_string(height)),
            std::string::npos)
      << warnings;

  // Another version of one of them is named again, once.
  ASSERT_TRUE(writeFile("base.bmp", tooLarge(height + 1)));
  testing::internal::CaptureStderr();
  drawFrames(3);
  warnings = testing::internal::GetCapturedStderr();
  expectUnchanged();
  EXPECT_EQ(linesNaming(warnings, "base.bmp"), 1) << warnings;
  EXPECT_EQ(linesNaming(warnings, "big.bmp"), 0) << warnings;

  // Four times the width and height of the game's picture is within bounds.
  const SpriteFiles& base = spriteFiles(SpriteId::Base);
  const Bitmap fine = pattern(4 * base.width, 4 * base.height, 37);
  save("base.bmp", fine);
  testing::internal::CaptureStderr();
  {
    SpriteFrame open;
    drawSprite(canvas, SpriteId::Base, 0, 0);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  expectComposite(0, 0, scaleNearest(fine, base.width, base.height),
                  Bitmap(base.width, base.height, 0));
}

// A run-length picture of an odd width, its rows padded the way common
// encoders pad them, draws like any other.
TEST_F(SpriteTest, OddWidthRunLengthPictureDraws) {
  BmpParts parts;
  parts.width = 15;
  parts.height = 15;
  parts.bitsPerPixel = 8;
  parts.compression = 1;
  parts.palette = {0x000000, 0x102030, 0x405060, 0x708090};
  std::vector<uint32_t> indexes;
  Bitmap expected(15, 15);
  for (int32_t y = 0; y < 15; ++y) {
    for (int32_t x = 0; x < 15; ++x) {
      const uint32_t index = static_cast<uint32_t>((x / 4 + y) % 4);
      indexes.push_back(index);
      expected.at(x, y) = parts.palette[index];
    }
  }
  parts.pixelData = encodeRle(indexes, 15, 15, 8);
  ASSERT_TRUE(writeFile("rle.bmp", buildBmp(parts)));
  canvas.drawSprite(10, 20, "rle.bmp", "rle.bmp", 15, 15);
  expectComposite(10, 20, expected, expected);
  expectUntouchedOutside(10, 20, 25, 35);
}

#ifndef _WIN32
// A pipe in place of a sprite draws nothing and does not wait for a writer.
TEST_F(SpriteTest, PipeInPlaceOfASpriteDrawsNothing) {
  ASSERT_EQ(mkfifo("pipe.bmp", 0600), 0);
  canvas.drawSprite(10, 10, "pipe.bmp", "pipe.bmp", 15, 15);
  expectUnchanged();
}
#endif

TEST_F(SpriteTest, UnchangedFileIsNotReadAgain) {
  save("pic.bmp", pattern(15, 15, 19));
  save("mask.bmp", Bitmap(15, 15, 0xFFFFFF));
  canvas.drawSprite(0, 0, "pic.bmp", "mask.bmp", 15, 15);
  const SpriteCacheStats first = spriteCacheStats();
  EXPECT_EQ(first.fileReads, 2u);
  for (int i = 0; i < 10; ++i) canvas.drawSprite(i, i, "pic.bmp", "mask.bmp", 15, 15);
  const SpriteCacheStats later = spriteCacheStats();
  EXPECT_EQ(later.fileReads, 2u);
  EXPECT_EQ(later.fileChecks, first.fileChecks + 20);  // outside a frame: every call checks
}

// The three ways a file can be replaced: a new size; the same size with a
// different modification time; and, within one frame, not before the next.
TEST_F(SpriteTest, ReplacedFileShowsFromTheNextCall) {
  const Bitmap first = pattern(15, 15, 23);
  save("pic.bmp", first);
  canvas.drawSprite(0, 0, "pic.bmp", "pic.bmp", 15, 15);
  expectComposite(0, 0, first, first);

  const Bitmap bigger = pattern(30, 30, 29);
  save("pic.bmp", bigger);
  canvas.drawSprite(0, 0, "pic.bmp", "pic.bmp", 15, 15);
  const Bitmap biggerScaled = scaleNearest(bigger, 15, 15);
  expectComposite(0, 0, biggerScaled, biggerScaled);

  const auto stamp = std::filesystem::last_write_time("pic.bmp");
  const Bitmap sameSize = pattern(30, 30, 31);
  save("pic.bmp", sameSize);
  std::filesystem::last_write_time("pic.bmp", stamp + std::chrono::seconds(5));
  canvas.drawSprite(0, 0, "pic.bmp", "pic.bmp", 15, 15);
  const Bitmap sameSizeScaled = scaleNearest(sameSize, 15, 15);
  expectComposite(0, 0, sameSizeScaled, sameSizeScaled);
}

TEST_F(SpriteTest, WithinAFrameEachFileIsCheckedOnce) {
  const Bitmap first = pattern(15, 15, 37);
  const Bitmap second = pattern(15, 15, 41);
  save("pic.bmp", first);
  beginSpriteFrame();
  canvas.drawSprite(0, 0, "pic.bmp", "pic.bmp", 15, 15);
  const SpriteCacheStats start = spriteCacheStats();
  for (int i = 0; i < 100; ++i) canvas.drawSprite(0, 0, "pic.bmp", "pic.bmp", 15, 15);
  EXPECT_EQ(spriteCacheStats().fileChecks, start.fileChecks);

  // Replaced during the frame: shown from the next frame on.
  save("pic.bmp", second);
  std::filesystem::last_write_time(
      "pic.bmp", std::filesystem::last_write_time("pic.bmp") + std::chrono::seconds(7));
  canvas.drawSprite(0, 0, "pic.bmp", "pic.bmp", 15, 15);
  expectComposite(0, 0, first, first);
  beginSpriteFrame();
  canvas.drawSprite(0, 0, "pic.bmp", "pic.bmp", 15, 15);
  expectComposite(0, 0, second, second);
  EXPECT_EQ(spriteCacheStats().fileChecks, start.fileChecks + 1);

  // Once the frame is closed every call checks again.
  endSpriteFrame();
  canvas.drawSprite(0, 0, "pic.bmp", "pic.bmp", 15, 15);
  canvas.drawSprite(0, 0, "pic.bmp", "pic.bmp", 15, 15);
  EXPECT_EQ(spriteCacheStats().fileChecks, start.fileChecks + 3);
}

// More sizes than the cache holds: evicted pictures are read again, and the
// image of a sprite survives the loading of its mask.
TEST_F(SpriteTest, EvictionKeepsPicturesRight) {
  const Bitmap image = pattern(40, 40, 43);
  const Bitmap mask = pattern(40, 40, 47);
  save("img.bmp", image);
  save("msk.bmp", mask);
  for (int32_t size = 1; size <= 40; ++size) {
    paintBackground();
    canvas.drawSprite(3, 4, "img.bmp", "msk.bmp", size, size);
    expectComposite(3, 4, scaleNearest(image, size, size), scaleNearest(mask, size, size));
  }
  const uint64_t reads = spriteCacheStats().fileReads;
  EXPECT_EQ(reads, 80u);
  paintBackground();
  canvas.drawSprite(3, 4, "img.bmp", "msk.bmp", 1, 1);
  expectComposite(3, 4, scaleNearest(image, 1, 1), scaleNearest(mask, 1, 1));
  EXPECT_EQ(spriteCacheStats().fileReads, reads + 2);
}

// A rewrite in place at the same size within the same second, of an image
// or a mask, drawn by name or by id: the old picture for the rest of the
// frame, the new one from the next frame on.
TEST_F(SpriteTest, SameSizeRewriteInTheSameSecondShowsFromTheNextFrame) {
  struct Case {
    const char* label;
    const char* image;
    const char* mask;
    const char* rewritten;
    SpriteId id;  // drawn by id when the names are a game sprite's
    bool byId;
  };
  const Case cases[] = {
      {"own-mask-by-name", "pic.bmp", "pic.bmp", "pic.bmp", SpriteId::Back, false},
      {"image-by-name", "img.bmp", "msk.bmp", "img.bmp", SpriteId::Back, false},
      {"mask-by-name", "img.bmp", "msk.bmp", "msk.bmp", SpriteId::Back, false},
      {"own-mask-by-id", "back.bmp", "back.bmp", "back.bmp", SpriteId::Back, true},
      {"image-by-id", "coin2.bmp", "coin2mask.bmp", "coin2.bmp", SpriteId::LyingCoin, true},
      {"mask-by-id", "coin2.bmp", "coin2mask.bmp", "coin2mask.bmp", SpriteId::LyingCoin, true},
      {"game-names-by-name", "coin2.bmp", "coin2mask.bmp", "coin2mask.bmp", SpriteId::LyingCoin,
       false},
  };
  constexpr int64_t kSecond = 1700000000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    clearSpriteCache();
    const int32_t size = c.byId ? spriteFiles(c.id).width : 15;
    const int32_t height = c.byId ? spriteFiles(c.id).height : 15;
    Bitmap image = pattern(size, height, 53);
    Bitmap mask = pattern(size, height, 59);
    if (std::string(c.image) == c.mask) mask = image;
    save(c.image, image);
    if (std::string(c.image) != c.mask) save(c.mask, mask);
    setWriteTime(c.rewritten, kSecond, 100000000);
    const auto draw = [&] {
      paintBackground();
      if (c.byId) {
        drawSprite(canvas, c.id, 5, 6);
      } else {
        canvas.drawSprite(5, 6, c.image, c.mask, size, height);
      }
    };
    beginSpriteFrame();
    draw();
    expectComposite(5, 6, image, mask);

    Bitmap& changed = std::string(c.rewritten) == c.image ? image : mask;
    const Bitmap old = changed;
    changed = pattern(size, height, 61);
    if (std::string(c.image) == c.mask) mask = image;
    save(c.rewritten, changed);
    setWriteTime(c.rewritten, kSecond, 600000000);
    draw();
    if (std::string(c.image) == c.mask) {
      expectComposite(5, 6, old, old);
    } else if (&changed == &image) {
      expectComposite(5, 6, old, mask);
    } else {
      expectComposite(5, 6, image, old);
    }
    beginSpriteFrame();
    draw();
    expectComposite(5, 6, image, mask);
    endSpriteFrame();
  }
}

// The bar is drawn at one size per stroke: each size is read once, and a
// frame checks its two files at most once whatever the sizes drawn (not at
// all while the watch holds their tickets).
TEST_F(SpriteTest, AGameSpriteKeepsItsSizes) {
  save("bar.bmp", pattern(40, 40, 67));
  save("barmask.bmp", pattern(40, 40, 71));
  SpriteFrame first;
  for (int32_t stroke = 0; stroke < 6; ++stroke) {
    drawSprite(canvas, SpriteId::Bar, 0, 0, 2 * stroke + 20, 4 * stroke + 10);
  }
  const SpriteCacheStats loaded = spriteCacheStats();
  EXPECT_EQ(loaded.fileReads, 12u);
  EXPECT_EQ(loaded.fileChecks, 2u);
  for (int frame = 0; frame < 3; ++frame) {
    beginSpriteFrame();
    for (int32_t stroke = 5; stroke >= 0; --stroke) {
      drawSprite(canvas, SpriteId::Bar, 0, 0, 2 * stroke + 20, 4 * stroke + 10);
    }
  }
  EXPECT_EQ(spriteCacheStats().fileReads, loaded.fileReads);
  EXPECT_EQ(spriteCacheStats().fileChecks, loaded.fileChecks + (kFileWatchBuilt ? 0 : 3 * 2));
  EXPECT_EQ(spriteCacheStats().fileWatchPolls, loaded.fileWatchPolls + 3);
}

// A game sprite named by its files shares the entry its id finds; the
// decode numbers change only for the file that changed.
TEST_F(SpriteTest, AGameSpriteByNameAndByIdIsOneEntry) {
  save("coin.bmp", pattern(15, 15, 73));
  save("coinmask.bmp", pattern(15, 15, 79));
  beginSpriteFrame();
  SpritePair byName;
  ASSERT_TRUE(lookupSpritePair("coin.bmp", "coinmask.bmp", 15, 15, byName));
  const SpriteCacheStats loaded = spriteCacheStats();
  SpritePair byId;
  ASSERT_TRUE(lookupSprite(SpriteId::FallingCoin, 15, 15, byId));
  EXPECT_EQ(byId.image, byName.image);
  EXPECT_EQ(byId.mask, byName.mask);
  EXPECT_EQ(byId.imageVersion, byName.imageVersion);
  EXPECT_EQ(byId.maskVersion, byName.maskVersion);
  EXPECT_EQ(spriteCacheStats().fileChecks, loaded.fileChecks);
  EXPECT_EQ(spriteCacheStats().fileReads, loaded.fileReads);

  save("coinmask.bmp", pattern(15, 15, 83));
  setWriteTime("coinmask.bmp", 1700000000, 0);
  beginSpriteFrame();
  SpritePair changed;
  ASSERT_TRUE(lookupSprite(SpriteId::FallingCoin, 15, 15, changed));
  EXPECT_EQ(changed.imageVersion, byId.imageVersion);
  EXPECT_NE(changed.maskVersion, byId.maskVersion);
  EXPECT_EQ(spriteCacheStats().fileReads, loaded.fileReads + 1);
  endSpriteFrame();
}

// Every way a file can change between two frames (tests/files/file_changes.h)
// shows from the next frame, for a picture drawn by name that is its own
// mask and for a game sprite drawn by id whose mask changes.
TEST_F(SpriteTest, EveryChangeBetweenFramesShowsFromTheNextFrame) {
  using file_changes::After;
  struct Way {
    const char* label;
    const char* image;
    const char* mask;  // the file that changes
    bool byId;
    SpriteId id;
  };
  const Way ways[] = {
      {"own mask by name", "pic.bmp", "pic.bmp", false, SpriteId::Back},
      {"mask by id", "coin2.bmp", "coin2mask.bmp", true, SpriteId::LyingCoin},
  };
  const Bitmap image = pattern(15, 15, 89);
  const Bitmap first = pattern(15, 15, 97);
  const Bitmap second = pattern(15, 15, 101);
  for (const Way& way : ways) {
    for (const file_changes::FileChange& change : file_changes::fileChanges()) {
      SCOPED_TRACE(testing::Message() << way.label << ": " << change.label);
      TempDir caseDir(true);
      clearSpriteCache();
      const bool ownMask = std::string(way.image) == way.mask;
      if (!ownMask) file_changes::writeFirstVersion(way.image, encodeBmp24(image));
      if (!change.startsMissing) file_changes::writeFirstVersion(way.mask, encodeBmp24(first));
      if (change.prepare) change.prepare(way.mask, encodeBmp24(second));
      // Another working directory holds the unchanged image too.
      if (!ownMask && std::filesystem::is_directory("other")) {
        std::filesystem::copy_file(way.image, std::filesystem::path("other") / way.image);
      }
      const auto look = [&](SpritePair& pair) {
        return way.byId ? lookupSprite(way.id, 15, 15, pair)
                        : lookupSpritePair(way.image, way.mask, 15, 15, pair);
      };
      // Draws the sprite: the changing file holding `picture`, or missing.
      const auto expectDrawn = [&](const Bitmap* picture) {
        paintBackground();
        if (way.byId) {
          drawSprite(canvas, way.id, 5, 6);
        } else {
          canvas.drawSprite(5, 6, way.image, way.mask, 15, 15);
        }
        if (picture == nullptr) {
          expectUnchanged();
        } else {
          expectComposite(5, 6, ownMask ? *picture : image, *picture);
        }
      };

      beginSpriteFrame();
      SpritePair before;
      const bool had = look(before);
      EXPECT_EQ(had, !change.startsMissing);
      expectDrawn(had ? &first : nullptr);
      endSpriteFrame();

      const FileStamp imageBefore = fileStampOf(way.image);
      change.apply(way.mask, encodeBmp24(second));
      beginSpriteFrame();
      const SpriteCacheStats ahead = spriteCacheStats();
      SpritePair now;
      const bool has = look(now);
      EXPECT_GT(spriteCacheStats().fileChecks, ahead.fileChecks) << "stamped again";
      EXPECT_EQ(has, change.after != After::Missing);
      expectDrawn(change.after == After::Missing  ? nullptr
                  : change.after == After::Second ? &second
                                                  : &first);
      if (had && has && change.newStamp) {
        EXPECT_NE(now.maskVersion, before.maskVersion) << "read again";
        if (!ownMask && fileStampOf(way.image) == imageBefore) {
          EXPECT_EQ(now.imageVersion, before.imageVersion) << "the unchanged image is kept";
        }
      }
      endSpriteFrame();
    }
  }
}

// Frame after frame of unchanged files: one read of the watch's notices per
// frame, and no stamp (or, where nothing is watched, one per file).
TEST_F(SpriteTest, AnUnchangedFileCostsNoStampInLaterFrames) {
  save("pic.bmp", pattern(15, 15, 103));
  save("coin2.bmp", pattern(15, 15, 107));
  save("coin2mask.bmp", pattern(15, 15, 109));
  const auto drawAll = [&] {
    for (int32_t i = 0; i < 5; ++i) {
      canvas.drawSprite(i, i, "pic.bmp", "pic.bmp", 15, 15);
      drawSprite(canvas, SpriteId::LyingCoin, 20 + i, i);
    }
  };
  {
    const SpriteFrame frame;
    drawAll();
  }
  const SpriteCacheStats loaded = spriteCacheStats();
  EXPECT_EQ(loaded.fileChecks, 3u);
  EXPECT_EQ(loaded.fileWatchPolls, 1u);
  EXPECT_EQ(loaded.fileReads, 3u);
  for (uint64_t frames = 1; frames <= 4; ++frames) {
    const SpriteFrame frame;
    drawAll();
    const SpriteCacheStats now = spriteCacheStats();
    EXPECT_EQ(now.fileWatchPolls, loaded.fileWatchPolls + frames);
    EXPECT_EQ(now.fileChecks, loaded.fileChecks + (kFileWatchBuilt ? 0 : 3 * frames));
    EXPECT_EQ(now.fileReads, loaded.fileReads);
  }
}

// Frames written into the working directory beside the sprites, renamed and
// deleted there: the sprites' files are not stamped again for them.
TEST_F(SpriteTest, OtherFilesWrittenIntoTheFolderCauseNoStamps) {
  const Bitmap picture = pattern(15, 15, 113);
  save("pic.bmp", picture);
  {
    const SpriteFrame frame;
    canvas.drawSprite(0, 0, "pic.bmp", "pic.bmp", 15, 15);
  }
  const SpriteCacheStats loaded = spriteCacheStats();
  for (uint64_t frames = 1; frames <= 3; ++frames) {
    const std::string png = "frame-" + std::to_string(frames) + ".png";
    file_changes::writeBytes(png + ".tmp", std::vector<uint8_t>(100, 7));
    std::filesystem::rename(png + ".tmp", png);
    if (frames > 1) std::filesystem::remove("frame-" + std::to_string(frames - 1) + ".png");
    const SpriteFrame frame;
    paintBackground();
    canvas.drawSprite(0, 0, "pic.bmp", "pic.bmp", 15, 15);
    expectComposite(0, 0, picture, picture);
    EXPECT_EQ(spriteCacheStats().fileChecks, loaded.fileChecks + (kFileWatchBuilt ? 0 : frames));
  }
}

#ifndef _WIN32
// A name that is a symbolic link can't be watched (its target may change
// unseen): it is stamped every frame, and its target rewritten in place
// shows from the next frame.
TEST_F(SpriteTest, ALinkIsStampedEveryFrameAndItsTargetsRewriteShows) {
  const Bitmap first = pattern(15, 15, 127);
  const Bitmap second = pattern(15, 15, 131);
  file_changes::writeFirstVersion("target.bmp", encodeBmp24(first));
  std::filesystem::create_symlink("target.bmp", "pic.bmp");
  const auto drawn = [&](const Bitmap& picture) {
    const SpriteFrame frame;
    const SpriteCacheStats ahead = spriteCacheStats();
    paintBackground();
    canvas.drawSprite(0, 0, "pic.bmp", "pic.bmp", 15, 15);
    expectComposite(0, 0, picture, picture);
    EXPECT_EQ(spriteCacheStats().fileChecks, ahead.fileChecks + 1);
  };
  drawn(first);
  drawn(first);
  file_changes::writeBytes("target.bmp", encodeBmp24(second));
  setWriteTime("target.bmp", file_changes::kSecond, file_changes::kFirstWrite + 500000000);
  drawn(second);
}
#endif

}  // namespace

namespace {

// Every sprite width from 1 to 21 and a few heights, inside the buffer and
// clipped on each side: the blit works on groups of pixels per row, so each
// width and clip has its own ending.
TEST_F(SpriteTest, EveryWidthAndClipGivesTheCompositeFormula) {
  const int32_t places[][2] = {{40, 50}, {-3, 60}, {kSide - 5, 70}, {80, -2}, {90, kSide - 2}};
  for (int32_t width = 1; width <= 21; ++width) {
    for (int32_t height : {1, 2, 4}) {
      const Bitmap image = pattern(width, height, 5);
      const Bitmap mask = pattern(width, height, 11);
      save("img.bmp", image);
      save("msk.bmp", mask);
      for (const auto& place : places) {
        SCOPED_TRACE(testing::Message()
                     << width << "x" << height << " at " << place[0] << "," << place[1]);
        paintBackground();
        canvas.drawSprite(place[0], place[1], "img.bmp", "msk.bmp", width, height);
        expectComposite(place[0], place[1], image, mask);
        expectUntouchedOutside(place[0], place[1], place[0] + width, place[1] + height);
      }
      clearSpriteCache();
    }
  }
}

}  // namespace
