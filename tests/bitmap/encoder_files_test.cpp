// Run-length bitmaps written by a real encoder (ImageMagick, see
// fixtures/make_encoder_fixtures.sh), which pads every row of an odd-width
// picture to its 4-byte stride: the last run of a row goes past the width.
// Each must decode to exactly the pixels of its uncompressed 24-bit twin, as
// the system's bitmap loader shows it.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/bitmap.h"

namespace {

const std::string kDir = ZELVORA_BITMAP_FIXTURES "/encoder/";

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The most pixels any row of an RLE8 stream writes (runs and absolute
// blocks up to the row's end-of-line), so the test knows the fixture really
// overruns its width.
int64_t widestRow(const std::vector<uint8_t>& b) {
  int64_t widest = 0;
  int64_t row = 0;
  for (size_t at = u32(b, 10); at + 1 < b.size();) {
    const uint8_t count = b[at];
    const uint8_t value = b[at + 1];
    at += 2;
    if (count > 0) {
      row += count;
    } else if (value == 0 || value == 1) {
      widest = std::max(widest, row);
      row = 0;
      if (value == 1) break;
    } else if (value == 2) {
      at += 2;
    } else {
      row += value;
      at += value + (value & 1);
    }
  }
  return std::max(widest, row);
}

class EncoderFileTest : public testing::TestWithParam<int32_t> {};

TEST_P(EncoderFileTest, DecodesLikeItsTwentyFourBitTwin) {
  const int32_t width = GetParam();
  const std::string name = "rle8-w" + std::to_string(width) + ".bmp";
  const std::vector<uint8_t> rle = fileBytes(kDir + name);
  ASSERT_GT(rle.size(), 54u) << name;
  ASSERT_EQ(u32(rle, 30), 1u) << name << " is not RLE8";
  EXPECT_GT(widestRow(rle), width) << name << " has no row padded past its width";

  const std::optional<Bitmap> decoded = decodeBmp(rle.data(), rle.size());
  const std::optional<Bitmap> twin = readBmpFile(kDir + "rgb24-w" + std::to_string(width) + ".bmp");
  ASSERT_TRUE(decoded.has_value()) << name;
  ASSERT_TRUE(twin.has_value());
  EXPECT_EQ(decoded->width, width);
  EXPECT_EQ(decoded->width, twin->width);
  EXPECT_EQ(decoded->height, twin->height);
  EXPECT_EQ(decoded->pixels, twin->pixels) << name;
  // The same file read from disk, as the sprite cache reads it.
  const std::optional<Bitmap> fromFile = readBmpFile(kDir + name);
  ASSERT_TRUE(fromFile.has_value());
  EXPECT_EQ(fromFile->pixels, twin->pixels);
}

INSTANTIATE_TEST_SUITE_P(OddWidths, EncoderFileTest, testing::Values(1, 15, 191),
                         [](const testing::TestParamInfo<int32_t>& param) {
                           return "width" + std::to_string(param.param);
                         });

}  // namespace
