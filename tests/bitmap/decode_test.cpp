// The .bmp reader: every accepted format gives the known pixels, and
// malformed files give no bitmap without touching memory they don't own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "graphics/bitmap.h"
#include "tests/bitmap/bmp_builder.h"

namespace {

std::optional<Bitmap> decode(const std::vector<uint8_t>& bytes) {
  return decodeBmp(bytes.data(), bytes.size());
}

// The pictures of the format table: 3 x 2 (an odd width, so rows are padded).
constexpr int32_t kW = 3;
constexpr int32_t kH = 2;
const std::vector<uint32_t> kPalette = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                        0x0000FF, 0x123456, 0xABCDEF, 0x808080};
const std::vector<uint32_t> kColours = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203};

std::vector<uint32_t> paletteOf(uint16_t bits) {
  std::vector<uint32_t> palette = kPalette;
  palette.resize(bits == 1 ? 2 : kPalette.size());
  return palette;
}

struct FormatCase {
  const char* name;
  uint32_t headerSize;
  uint16_t bits;
  uint32_t compression;
  bool topDown;
  std::vector<uint32_t> masks;
  std::vector<uint32_t> stored;    // what packRows writes, top-down
  std::vector<uint32_t> expected;  // decoded, top-down
};

std::vector<FormatCase> formatCases() {
  const std::vector<uint32_t> indexes1 = {1, 0, 1, 0, 1, 1};
  const std::vector<uint32_t> indexes = {1, 2, 3, 4, 5, 6};
  auto viaPalette = [](const std::vector<uint32_t>& idx) {
    std::vector<uint32_t> out;
    for (uint32_t i : idx) out.push_back(kPalette[i]);
    return out;
  };
  // 16-bit values: 5-5-5 and 5-6-5 words with the channel widened to 8 bits.
  const std::vector<uint32_t> words555 = {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x0000, 0x4210};
  const std::vector<uint32_t> from555 = {0xFF0000, 0x00FF00, 0x0000FF,
                                         0xFFFFFF, 0x000000, 0x848484};
  const std::vector<uint32_t> words565 = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410};
  const std::vector<uint32_t> from565 = {0xFF0000, 0x00FF00, 0x0000FF,
                                         0xFFFFFF, 0x000000, 0x848284};
  // 32-bit words with red, green, blue in the top three bytes (RGBA order).
  std::vector<uint32_t> rgbaWords;
  for (uint32_t c : kColours) rgbaWords.push_back(c << 8 | 0x7F);
  // 32-bit BI_RGB: the fourth byte is ignored.
  std::vector<uint32_t> withAlpha;
  for (uint32_t c : kColours) withAlpha.push_back(c | 0xFF000000);
  const std::vector<uint32_t> standard = {0xFF0000, 0x00FF00, 0x0000FF};
  return {
      {"info_1bit", 40, 1, 0, false, {}, indexes1, viaPalette(indexes1)},
      {"info_4bit", 40, 4, 0, false, {}, indexes, viaPalette(indexes)},
      {"info_8bit", 40, 8, 0, false, {}, indexes, viaPalette(indexes)},
      {"info_8bit_top_down", 40, 8, 0, true, {}, indexes, viaPalette(indexes)},
      {"info_16bit_555", 40, 16, 0, false, {}, words555, from555},
      {"info_16bit_565_bitfields", 40, 16, 3, false, {0xF800, 0x07E0, 0x001F}, words565, from565},
      {"info_24bit", 40, 24, 0, false, {}, kColours, kColours},
      {"info_24bit_top_down", 40, 24, 0, true, {}, kColours, kColours},
      {"info_32bit", 40, 32, 0, false, {}, withAlpha, kColours},
      {"info_32bit_bitfields", 40, 32, 3, false, standard, withAlpha, kColours},
      {"info_32bit_rgba_bitfields",
       40,
       32,
       3,
       true,
       {0xFF000000, 0xFF0000, 0xFF00},
       rgbaWords,
       kColours},
      {"core_1bit", 12, 1, 0, false, {}, indexes1, viaPalette(indexes1)},
      {"core_4bit", 12, 4, 0, false, {}, indexes, viaPalette(indexes)},
      {"core_8bit", 12, 8, 0, false, {}, indexes, viaPalette(indexes)},
      {"core_24bit", 12, 24, 0, false, {}, kColours, kColours},
      {"v4_24bit", 108, 24, 0, false, {}, kColours, kColours},
      {"v4_8bit", 108, 8, 0, true, {}, indexes, viaPalette(indexes)},
      {"v5_32bit_bitfields", 124, 32, 3, false, standard, withAlpha, kColours},
      {"v5_16bit_bitfields", 124, 16, 3, false, {0xF800, 0x07E0, 0x001F}, words565, from565},
  };
}

std::vector<uint8_t> fileOf(const FormatCase& c) {
  BmpParts parts;
  parts.headerSize = c.headerSize;
  parts.width = kW;
  parts.height = c.topDown ? -kH : kH;
  parts.bitsPerPixel = c.bits;
  parts.compression = c.compression;
  parts.masks = c.masks;
  if (c.bits <= 8) parts.palette = paletteOf(c.bits);
  parts.pixelData = packRows(c.stored, kW, kH, c.bits, c.topDown);
  return buildBmp(parts);
}

class FormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, DecodesToKnownPixelsTopDown) {
  const std::optional<Bitmap> bitmap = decode(fileOf(GetParam()));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->width, kW);
  EXPECT_EQ(bitmap->height, kH);
  EXPECT_EQ(bitmap->pixels, GetParam().expected);
}

// A prefix of an uncompressed file that cuts into its pixels gives no
// bitmap; one that cuts only the padding of the last row stored gives the
// whole picture. Each prefix lives in a buffer of exactly its length so that
// the address sanitizer sees any read past it.
TEST_P(FormatTest, TruncationGivesNoBitmapUnlessOnlyTheLastPaddingIsCut) {
  const FormatCase& c = GetParam();
  const std::vector<uint8_t> file = fileOf(c);
  const size_t rowBytes = (static_cast<size_t>(kW) * c.bits + 7) / 8;
  const size_t stride = (static_cast<size_t>(kW) * c.bits + 31) / 32 * 4;
  const size_t lastPadding = stride - rowBytes;
  for (size_t length = 0; length < file.size(); ++length) {
    const std::vector<uint8_t> prefix(file.begin(), file.begin() + static_cast<ptrdiff_t>(length));
    const std::optional<Bitmap> bitmap = decode(prefix);
    if (length + lastPadding < file.size()) {
      EXPECT_FALSE(bitmap) << "prefix length " << length;
    } else {
      ASSERT_TRUE(bitmap) << "prefix length " << length;
      EXPECT_EQ(bitmap->pixels, c.expected) << "prefix length " << length;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatTest, testing::ValuesIn(formatCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A 2 x 2 24-bit file written out by hand: bottom row first, each row of
// 6 bytes padded to 8.
TEST(DecodeBmp, HandWritten24BitFile) {
  const std::vector<uint8_t> file = {
      'B',  'M',  70,   0,    0,    0,    0, 0, 0, 0, 54, 0, 0, 0,  // file header
      40,   0,    0,    0,    2,    0,    0, 0, 2, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0, 16,
      0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  // info header
      0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0,  // bottom: red, green
      0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0,  // top: blue, white
  };
  const std::optional<Bitmap> bitmap = decode(file);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->pixels, (std::vector<uint32_t>{0x0000FF, 0xFFFFFF, 0xFF0000, 0x00FF00}));
}

// ---- RLE ----

std::vector<uint8_t> rleFile(uint32_t compression, int32_t width, int32_t height,
                             std::vector<uint8_t> stream) {
  BmpParts parts;
  parts.width = width;
  parts.height = height;
  parts.bitsPerPixel = compression == 1 ? 8 : 4;
  parts.compression = compression;
  parts.palette = kPalette;
  parts.pixelData = std::move(stream);
  return buildBmp(parts);
}

constexpr uint32_t P0 = 0x000000;  // palette entry 0: the colour of unwritten pixels
constexpr uint32_t P1 = 0xFFFFFF;
constexpr uint32_t P2 = 0xFF0000;
constexpr uint32_t P3 = 0x00FF00;
constexpr uint32_t P4 = 0x0000FF;
constexpr uint32_t P5 = 0x123456;
constexpr uint32_t P6 = 0xABCDEF;

// 5 x 3, rows from the bottom: an encoded run and an absolute run of odd
// length (padded), an end of line, a delta, then end of bitmap.
TEST(DecodeBmp, Rle8EscapesAndRuns) {
  const std::vector<uint8_t> stream = {
      2, 3, 0, 3, 4, 5, 6, 0,  // bottom row: 3 3 | absolute 4 5 6 + pad
      0, 0,                    // end of line
      1, 2,                    // middle row: 2, rest unwritten
      0, 2, 2, 1,              // delta: right 2, up 1 -> (3, top row)
      2, 1,                    // 1 1 at x 3..4
      0, 1,                    // end of bitmap
  };
  const std::optional<Bitmap> bitmap = decode(rleFile(1, 5, 3, stream));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->pixels, (std::vector<uint32_t>{P0, P0, P0, P1, P1,  //
                                                   P2, P0, P0, P0, P0,  //
                                                   P3, P3, P4, P5, P6}));
}

// RLE4: an encoded run alternates the two nibbles; an absolute run of 5
// takes 3 bytes, padded to 4.
TEST(DecodeBmp, Rle4EscapesAndRuns) {
  const std::vector<uint8_t> stream = {
      5, 0x12,                       // bottom: 1 2 1 2 1
      0, 0,                          // end of line
      0, 5,    0x34, 0x56, 0x30, 0,  // middle: absolute 3 4 5 6 3
      0, 0,                          // end of line
      0, 2,    4,    0,              // delta right 4 -> (4, top)
      1, 0x60,                       // 6
      0, 1,
  };
  const std::optional<Bitmap> bitmap = decode(rleFile(2, 5, 3, stream));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->pixels, (std::vector<uint32_t>{P0, P0, P0, P0, P6,  //
                                                   P3, P4, P5, P6, P3,  //
                                                   P1, P2, P1, P2, P1}));
}

// A stream whose last row ends with end of line covers the whole picture.
TEST(DecodeBmp, RleEndingWithEndOfLineOnLastRow) {
  const std::optional<Bitmap> bitmap = decode(rleFile(1, 2, 2, {2, 1, 0, 0, 2, 2, 0, 0}));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->pixels, (std::vector<uint32_t>{P2, P2, P1, P1}));
}

// The data ending between two commands ends the picture as an end of bitmap
// there would; ending inside a command (or inside the headers) gives no
// bitmap. Every prefix is decoded from a buffer of exactly its length.
TEST(DecodeBmp, RleTruncationEndsThePictureOnlyBetweenCommands) {
  const std::vector<std::vector<uint8_t>> commands = {
      {2, 3}, {0, 3, 4, 5, 6, 0}, {0, 0}, {1, 2}, {0, 2, 2, 1}, {2, 1}, {0, 1}};
  std::vector<uint8_t> stream;
  std::vector<size_t> boundaries = {0};
  for (const std::vector<uint8_t>& command : commands) {
    stream.insert(stream.end(), command.begin(), command.end());
    boundaries.push_back(stream.size());
  }
  const std::vector<uint8_t> file = rleFile(1, 5, 3, stream);
  const size_t pixelOffset = file.size() - stream.size();
  for (size_t length = 0; length < file.size(); ++length) {
    const std::vector<uint8_t> prefix(file.begin(), file.begin() + static_cast<ptrdiff_t>(length));
    const std::optional<Bitmap> bitmap = decode(prefix);
    const size_t streamBytes = length < pixelOffset ? 0 : length - pixelOffset;
    const bool betweenCommands =
        length >= pixelOffset &&
        std::find(boundaries.begin(), boundaries.end(), streamBytes) != boundaries.end();
    if (!betweenCommands) {
      EXPECT_FALSE(bitmap) << "prefix length " << length;
      continue;
    }
    std::vector<uint8_t> ended(stream.begin(),
                               stream.begin() + static_cast<ptrdiff_t>(streamBytes));
    ended.insert(ended.end(), {0, 1});
    const std::optional<Bitmap> expected = decode(rleFile(1, 5, 3, ended));
    ASSERT_TRUE(bitmap) << "prefix length " << length;
    ASSERT_TRUE(expected);
    EXPECT_EQ(bitmap->pixels, expected->pixels) << "prefix length " << length;
  }
}

// ---- Palette ----

// Indexes past the entries the file holds are black: here 8 bits with two
// entries declared, and a 4-bit palette cut short by the pixel offset.
TEST(DecodeBmp, PaletteIndexWithoutEntryIsBlack) {
  BmpParts parts;
  parts.width = 3;
  parts.height = 1;
  parts.bitsPerPixel = 8;
  parts.colorsUsed = 2;
  parts.palette = {0x111111, 0x222222};
  parts.pixelData = {1, 2, 255, 0};
  std::optional<Bitmap> bitmap = decode(buildBmp(parts));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->pixels, (std::vector<uint32_t>{0x222222, 0, 0}));

  parts.bitsPerPixel = 4;
  parts.colorsUsed = 0;  // 16 declared, 2 present
  parts.pixelData = {0x12, 0xF0, 0, 0};
  bitmap = decode(buildBmp(parts));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->pixels, (std::vector<uint32_t>{0x222222, 0, 0}));
}

// ---- Malformed files ----

struct MalformedCase {
  const char* name;
  std::vector<uint8_t> file;
};

std::vector<uint8_t> valid8Bit() {
  BmpParts parts;
  parts.width = 4;
  parts.height = 2;
  parts.bitsPerPixel = 8;
  parts.palette = {0x111111, 0x222222};
  parts.pixelData = {0, 1, 0, 1, 1, 0, 1, 0};
  return buildBmp(parts);
}

// valid8Bit() with one 32-bit field at `offset` replaced.
std::vector<uint8_t> with32(size_t offset, uint32_t value) {
  std::vector<uint8_t> file = valid8Bit();
  set32(file, offset, value);
  return file;
}

std::vector<uint8_t> with16(size_t offset, uint16_t value) {
  std::vector<uint8_t> file = valid8Bit();
  file[offset] = static_cast<uint8_t>(value);
  file[offset + 1] = static_cast<uint8_t>(value >> 8);
  return file;
}

std::vector<MalformedCase> malformedCases() {
  constexpr size_t kOffBits = 10, kHeaderSize = 14, kWidth = 18, kHeight = 22, kBits = 28,
                   kCompression = 30, kClrUsed = 46;
  const uint32_t fileSize = static_cast<uint32_t>(valid8Bit().size());
  std::vector<uint8_t> badMagic = valid8Bit();
  badMagic[1] = 'A';
  BmpParts noMasks;
  noMasks.width = 1;
  noMasks.height = 1;
  noMasks.bitsPerPixel = 32;
  noMasks.compression = 3;
  noMasks.pixelOffset = 54;
  BmpParts rleTopDown;
  rleTopDown.width = 2;
  rleTopDown.height = -1;
  rleTopDown.bitsPerPixel = 8;
  rleTopDown.compression = 1;
  rleTopDown.pixelData = {2, 0, 0, 1};
  return {
      {"bad_magic", badMagic},
      {"header_size_0", with32(kHeaderSize, 0)},
      {"header_size_13", with32(kHeaderSize, 13)},
      {"header_size_64", with32(kHeaderSize, 64)},
      {"header_size_past_end", with32(kHeaderSize, 124)},
      {"width_0", with32(kWidth, 0)},
      {"width_negative", with32(kWidth, 0xFFFFFFFF)},
      {"height_0", with32(kHeight, 0)},
      {"height_int_min", with32(kHeight, 0x80000000)},
      {"width_above_max_side", with32(kWidth, kMaxBitmapSide + 1)},
      {"height_above_max_side", with32(kHeight, kMaxBitmapSide + 1)},
      {"top_down_above_max_side", with32(kHeight, static_cast<uint32_t>(-(kMaxBitmapSide + 1)))},
      {"too_many_pixels",
       [] {
         std::vector<uint8_t> f = with32(kWidth, kMaxBitmapSide);
         set32(f, kHeight, static_cast<uint32_t>(kMaxBitmapPixels / kMaxBitmapSide + 1));
         return f;
       }()},
      {"huge_but_allowed_dims_without_data", with32(kWidth, 8192)},
      {"bits_0", with16(kBits, 0)},
      {"bits_2", with16(kBits, 2)},
      {"bits_7", with16(kBits, 7)},
      {"bits_64", with16(kBits, 64)},
      {"compression_jpeg", with32(kCompression, 4)},
      {"compression_png", with32(kCompression, 5)},
      {"compression_unknown", with32(kCompression, 0xFFFFFFFF)},
      {"rle4_on_8_bits", with32(kCompression, 2)},
      {"bitfields_on_8_bits", with32(kCompression, 3)},
      {"rle_top_down", buildBmp(rleTopDown)},
      {"bitfields_masks_missing", buildBmp(noMasks)},
      {"offset_past_end", with32(kOffBits, fileSize + 100)},
      {"offset_at_end", with32(kOffBits, fileSize)},
      {"offset_huge", with32(kOffBits, 0xFFFFFFF0)},
      {"offset_inside_header", with32(kOffBits, 20)},
      {"offset_cuts_pixel_data", with32(kOffBits, fileSize - 4)},
      {"rle8_absolute_truncated", rleFile(1, 8, 1, {0, 6, 1, 1, 1})},
      {"rle8_absolute_missing_pad", rleFile(1, 8, 1, {0, 3, 1, 1, 1})},
      {"rle8_delta_past_right", rleFile(1, 2, 2, {0, 2, 3, 0, 0, 1})},
      {"rle8_delta_past_top", rleFile(1, 2, 2, {0, 2, 0, 2, 0, 1})},
      {"rle8_delta_truncated", rleFile(1, 2, 2, {0, 2, 1})},
      {"rle_tiny_stream_claims_huge_picture", rleFile(1, 16384, 4096, {0, 1})},
      {"rle8_command_cut_in_half", rleFile(1, 2, 2, {2, 1, 0})},
      {"rle8_delta_past_right_after_clipped_run", rleFile(1, 2, 2, {3, 1, 0, 2, 1, 0, 0, 1})},
      {"offset_zero_palette_past_end",
       [] {
         std::vector<uint8_t> f = with32(kOffBits, 0);
         set32(f, kClrUsed, 200);  // the pixels would follow 200 entries
         return f;
       }()},
      {"missing_last_row_pixel_byte",
       [] {
         std::vector<uint8_t> f = valid8Bit();
         f.pop_back();
         return f;
       }()},
  };
}

class MalformedTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedTest, GivesNoBitmap) {
  const std::vector<uint8_t>& file = GetParam().file;
  EXPECT_FALSE(decode(file));
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedTest, testing::ValuesIn(malformedCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(DecodeBmp, TheMalformedTableStartsFromAValidFile) {
  const std::optional<Bitmap> bitmap = decode(valid8Bit());
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->pixels, (std::vector<uint32_t>{0x222222, 0x111111, 0x222222, 0x111111, 0x111111,
                                                   0x222222, 0x111111, 0x222222}));
}

TEST(DecodeBmp, NullOrEmptyInput) {
  EXPECT_FALSE(decodeBmp(nullptr, 0));
  EXPECT_FALSE(decodeBmp(nullptr, 100));
  const uint8_t bm[2] = {'B', 'M'};
  EXPECT_FALSE(decodeBmp(bm, 2));
}

TEST(ReadBmpFile, MissingFileOrNonBitmapGivesNoBitmap) {
  EXPECT_FALSE(readBmpFile("no such file.bmp"));
  EXPECT_FALSE(readBmpFile(""));
}

}  // namespace
