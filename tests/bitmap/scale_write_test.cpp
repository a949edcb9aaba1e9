// Nearest-neighbour scaling, and .bmp writing read back by the reader.
#include <gtest/gtest.h>

#include <filesystem>

#include "graphics/bitmap.h"
#include "tests/bitmap/temp_dir.h"

namespace {

// A picture whose every pixel tells where it came from.
Bitmap numbered(int32_t width, int32_t height) {
  Bitmap bitmap(width, height);
  for (int32_t y = 0; y < height; ++y) {
    // The shift binds tighter than the |, so the row sits from bit 12 up and the column below it:
    // (2, 1) gives 0x1002. Values stay unique while the width is at most 4096.
    for (int32_t x = 0; x < width; ++x) bitmap.at(x, y) = static_cast<uint32_t>(y << 12 | x);
  }
  return bitmap;
}

// The value numbered() puts at (x, y). The two must pack alike, or the scaling tests look for the
// wrong source pixel.
uint32_t from(int32_t x, int32_t y) {
  return static_cast<uint32_t>(y << 12 | x);
}

TEST(ScaleNearest, SameSizeIsAnExactCopy) {
  const Bitmap source = numbered(17, 9);
  const Bitmap scaled = scaleNearest(source, 17, 9);
  // Pixels are one flat vector, so equal contents alone would not show a swapped width and height.
  EXPECT_EQ(scaled.width, 17);
  EXPECT_EQ(scaled.height, 9);
  EXPECT_EQ(scaled.pixels, source.pixels);
}

TEST(ScaleNearest, HalvingTakesEveryOtherPixelFromTheTopLeft) {
  const Bitmap scaled = scaleNearest(numbered(30, 30), 15, 15);
  ASSERT_EQ(scaled.pixels.size(), 225u);
  for (int32_t y = 0; y < 15; ++y) {
    // Each 2 x 2 block gives its top left pixel: (14, 14) comes from (28, 28), and row and column
    // 29 are never taken.
    for (int32_t x = 0; x < 15; ++x) EXPECT_EQ(scaled.at(x, y), from(2 * x, 2 * y));
  }
}

TEST(ScaleNearest, UpscalingRepeatsPixels) {
  const Bitmap scaled = scaleNearest(numbered(2, 3), 4, 6);
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(scaled.at(x, y), from(x / 2, y / 2));
  }
}

// Source x = floor(dx * srcW / dstW): 3 -> 2 takes columns 0 and 1, 2 -> 3
// takes 0, 0, 1.
TEST(ScaleNearest, UnevenRatiosFloor) {
  const Bitmap down = scaleNearest(numbered(3, 1), 2, 1);
  EXPECT_EQ(down.pixels, (std::vector<uint32_t>{from(0, 0), from(1, 0)}));
  const Bitmap up = scaleNearest(numbered(2, 1), 3, 1);
  EXPECT_EQ(up.pixels, (std::vector<uint32_t>{from(0, 0), from(0, 0), from(1, 0)}));
}

// A zero or negative target size gives no pixels, while an empty source still gives the requested
// size, filled with zeros.
TEST(ScaleNearest, EmptyRequestOrSource) {
  EXPECT_TRUE(scaleNearest(numbered(3, 3), 0, 5).pixels.empty());
  EXPECT_TRUE(scaleNearest(numbered(3, 3), 5, -1).pixels.empty());
  const Bitmap black = scaleNearest(Bitmap(), 2, 2);
  EXPECT_EQ(black.pixels, (std::vector<uint32_t>(4, 0)));
}

// Widths 1..5 cover every row padding of 24-bit rows.
TEST(EncodeBmp24, RoundTripsThroughTheReader) {
  for (int32_t width = 1; width <= 5; ++width) {
    Bitmap bitmap(width, 3);
    for (size_t i = 0; i < bitmap.pixels.size(); ++i) {
      // A 24-bit file has no room for the top byte, so it is cleared here; otherwise the pictures
      // could not compare equal. Multiplying by i + 1 keeps the first pixel from being zero.
      bitmap.pixels[i] = static_cast<uint32_t>(0x9E3779B9u * (i + 1)) & 0xFFFFFF;
    }
    const std::vector<uint8_t> file = encodeBmp24(bitmap);
    // Rows round up to a multiple of four bytes: width 3 has 9 bytes, stored as 12, so the file is
    // 54 + 36 = 90 bytes.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    EXPECT_EQ(file.size(), 54 + stride * 3) << width;
    const std::optional<Bitmap> back = decodeBmp(file.data(), file.size());
    ASSERT_TRUE(back) << width;
    EXPECT_EQ(back->pixels, bitmap.pixels) << width;
  }
}

TEST(EncodeBmp24, BottomUpRowsAndHeaderFields) {
  Bitmap bitmap(1, 2);
  bitmap.at(0, 0) = 0x010203;  // top
  bitmap.at(0, 1) = 0x040506;  // bottom
  const std::vector<uint8_t> file = encodeBmp24(bitmap);
  ASSERT_EQ(file.size(), 62u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(file[2], 62);   // file size
  EXPECT_EQ(file[10], 54);  // pixel offset
  EXPECT_EQ(file[14], 40);  // BITMAPINFOHEADER
  EXPECT_EQ(file[22], 2);   // positive height: bottom-up
  EXPECT_EQ(file[28], 24);
  // The first row stored is the bottom one, as B, G, R.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54, file.begin() + 57),
            (std::vector<uint8_t>{0x06, 0x05, 0x04}));
}

TEST(EncodeBmp1, NonZeroPixelsBecomeWhite) {
  // Rows take one bit a pixel, padded to four bytes: 7, 8 and 9 lie around the end of a byte, and
  // 33 needs a second group of four.
  for (int32_t width : {1, 7, 8, 9, 33}) {
    Bitmap bitmap(width, 2);
    for (size_t i = 0; i < bitmap.pixels.size(); ++i) {
      // Values such as 1 and 2 are nearly black, so a brightness threshold would fail here where
      // the nonzero rule passes.
      bitmap.pixels[i] = (i % 3 == 0) ? 0 : static_cast<uint32_t>(i);
    }
    const std::vector<uint8_t> file = encodeBmp1(bitmap);
    const std::optional<Bitmap> back = decodeBmp(file.data(), file.size());
    ASSERT_TRUE(back) << width;
    for (size_t i = 0; i < bitmap.pixels.size(); ++i) {
      EXPECT_EQ(back->pixels[i], bitmap.pixels[i] != 0 ? 0xFFFFFFu : 0u) << width << " " << i;
    }
  }
}

TEST(EncodeBmp, EmptyPictureEncodesToNothing) {
  EXPECT_TRUE(encodeBmp24(Bitmap()).empty());
  EXPECT_TRUE(encodeBmp1(Bitmap()).empty());
}

TEST(WriteFile, WritesAndReadsBack) {
  const TempDir temp;
  const std::filesystem::path& dir = temp.path();
  const std::string path = (dir / "picture.bmp").string();
  Bitmap bitmap(3, 2, 0x336699);
  ASSERT_TRUE(writeFile(path, encodeBmp24(bitmap)));
  const std::optional<Bitmap> back = readBmpFile(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels, bitmap.pixels);
  // With no parent folder the write reports failure rather than creating one.
  EXPECT_FALSE(writeFile((dir / "no such folder" / "x.bmp").string(), {1, 2, 3}));
}

}  // namespace
