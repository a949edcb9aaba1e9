// Files the system's own bitmap loader shows although they bend the format,
// and the reader shows the same: run-length rows padded past an odd width,
// streams without an end of bitmap, a last row without its padding, palette
// counts above the depth, a pixel offset of 0; and masked 16- and 32-bit
// channels widened to 8 bits as GDI widens them.
#include <gtest/gtest.h>

#include <string>

#include "graphics/bitmap.h"
#include "tests/bitmap/bmp_builder.h"

namespace {

std::optional<Bitmap> decode(const std::vector<uint8_t>& bytes) {
  return decodeBmp(bytes.data(), bytes.size());
}

const std::vector<uint32_t> kPalette16 = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xABCDEF, 0x808080,
    0x0A0B0C, 0x1F2E3D, 0x405060, 0x7F7F00, 0x00C0C0, 0xC000C0, 0x999999, 0x314159};

std::vector<uint32_t> coloursOf(const std::vector<uint32_t>& indexes) {
  std::vector<uint32_t> out;
  for (uint32_t i : indexes) out.push_back(kPalette16[i]);
  return out;
}

// ---- Run-length rows padded to an even pixel count ----

// Indexes with runs and stretches of differing pixels, so that a row's last
// pixel falls in a run on some rows and in an absolute block on others.
std::vector<uint32_t> patternIndexes(int32_t width, int32_t height) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const bool inRun = ((x + y) / 3) % 2 == 0;
      out.push_back(inRun ? static_cast<uint32_t>(y % 16)
                          : static_cast<uint32_t>((x * 5 + y * 3) % 16));
    }
  }
  return out;
}

struct PaddedRleCase {
  int32_t width;
  int32_t height;
  uint16_t bits;  // 8: RLE8, 4: RLE4
};

std::string paddedName(const testing::TestParamInfo<PaddedRleCase>& info) {
  return "rle" + std::to_string(info.param.bits) + "_width_" + std::to_string(info.param.width);
}

class PaddedRleTest : public testing::TestWithParam<PaddedRleCase> {};

// The padded stream decodes to the picture, exactly as its 24-bit twin does.
TEST_P(PaddedRleTest, DecodesLikeTheTwentyFourBitTwin) {
  const PaddedRleCase& c = GetParam();
  const std::vector<uint32_t> indexes = patternIndexes(c.width, c.height);
  BmpParts parts;
  parts.width = c.width;
  parts.height = c.height;
  parts.bitsPerPixel = c.bits;
  parts.compression = c.bits == 8 ? 1 : 2;
  parts.palette = kPalette16;
  parts.pixelData = encodeRle(indexes, c.width, c.height, c.bits);
  // The encoder did pad: the stream differs from one without padding.
  ASSERT_NE(parts.pixelData, encodeRle(indexes, c.width, c.height, c.bits, false));
  const std::optional<Bitmap> rle = decode(buildBmp(parts));
  ASSERT_TRUE(rle);

  Bitmap twin(c.width, c.height);
  twin.pixels = coloursOf(indexes);
  const std::optional<Bitmap> fromTwin = decode(encodeBmp24(twin));
  ASSERT_TRUE(fromTwin);
  EXPECT_EQ(rle->width, c.width);
  EXPECT_EQ(rle->height, c.height);
  EXPECT_EQ(rle->pixels, fromTwin->pixels);
  EXPECT_EQ(rle->pixels, twin.pixels);
}

INSTANTIATE_TEST_SUITE_P(OddWidths, PaddedRleTest,
                         testing::Values(PaddedRleCase{1, 3, 8}, PaddedRleCase{15, 7, 8},
                                         PaddedRleCase{191, 5, 8}, PaddedRleCase{1, 3, 4},
                                         PaddedRleCase{15, 7, 4}, PaddedRleCase{191, 5, 4}),
                         paddedName);

// ---- Files that bend the format, with the pixels they give ----

constexpr uint32_t P0 = 0x000000;
constexpr uint32_t P1 = 0xFFFFFF;
constexpr uint32_t P2 = 0xFF0000;
constexpr uint32_t P3 = 0x00FF00;
constexpr uint32_t P5 = 0x123456;
constexpr uint32_t P6 = 0xABCDEF;
constexpr uint32_t P7 = 0x808080;

struct BentCase {
  const char* name;
  std::vector<uint8_t> file;
  int32_t width;
  int32_t height;
  std::vector<uint32_t> expected;  // top-down
};

std::vector<uint8_t> rle(uint32_t compression, int32_t width, int32_t height,
                         std::vector<uint8_t> stream, std::vector<uint32_t> palette = kPalette16) {
  BmpParts parts;
  parts.width = width;
  parts.height = height;
  parts.bitsPerPixel = compression == 1 ? 8 : 4;
  parts.compression = compression;
  parts.palette = std::move(palette);
  parts.pixelData = std::move(stream);
  return buildBmp(parts);
}

std::vector<uint8_t> cut(std::vector<uint8_t> file, size_t bytes) {
  file.erase(file.end() - static_cast<ptrdiff_t>(bytes), file.end());
  return file;
}

// 3 x 2 24-bit: rows of 9 bytes padded to 12.
const std::vector<uint32_t> kColours6 = {0x010203, 0x040506, 0x070809,
                                         0x0A0B0C, 0x0D0E0F, 0x101112};

std::vector<uint8_t> file24(bool topDown, std::optional<uint32_t> offset = std::nullopt) {
  BmpParts parts;
  parts.width = 3;
  parts.height = topDown ? -2 : 2;
  parts.pixelData = packRows(kColours6, 3, 2, 24, topDown);
  parts.pixelOffset = offset;
  return buildBmp(parts);
}

// 3 x 1 with `bits`, `entries` palette entries (entry i is kPalette16[i % 16]
// + i, so each is told apart), colorsUsed `declared`, and the given indexes.
std::vector<uint8_t> paletted(uint16_t bits, uint32_t entries, uint32_t declared,
                              std::vector<uint32_t> indexes, bool offsetZero = false,
                              uint32_t headerSize = 40) {
  BmpParts parts;
  parts.headerSize = headerSize;
  parts.width = 3;
  parts.height = 1;
  parts.bitsPerPixel = bits;
  parts.colorsUsed = declared;
  for (uint32_t i = 0; i < entries; ++i) parts.palette.push_back(kPalette16[i % 16] ^ i);
  parts.pixelData = packRows(indexes, 3, 1, bits, false);
  if (offsetZero) parts.pixelOffset = 0;
  return buildBmp(parts);
}

uint32_t entry(uint32_t i) {
  return kPalette16[i % 16] ^ i;
}

std::vector<BentCase> bentCases() {
  BmpParts masked;
  masked.width = 2;
  masked.height = 1;
  masked.bitsPerPixel = 16;
  masked.compression = 3;
  masked.masks = {0xF800, 0x07E0, 0x001F};
  masked.pixelData = {0x00, 0xF8, 0x1F, 0x00};
  masked.pixelOffset = 0;
  BmpParts rleOffsetZero;
  rleOffsetZero.width = 3;
  rleOffsetZero.height = 2;
  rleOffsetZero.bitsPerPixel = 8;
  rleOffsetZero.compression = 1;
  rleOffsetZero.palette = kPalette16;
  rleOffsetZero.colorsUsed = 16;
  rleOffsetZero.pixelData = {3, 1, 0, 0, 3, 2, 0, 1};
  rleOffsetZero.pixelOffset = 0;
  return {
      // Runs and absolute blocks past the row's end: the rest is dropped.
      {"rle8_run_one_past_row",
       rle(1, 3, 2, {4, 1, 0, 0, 4, 2, 0, 0, 0, 1}),
       3,
       2,
       {P2, P2, P2, P1, P1, P1}},
      {"rle8_run_far_past_row",
       rle(1, 3, 2, {255, 1, 0, 0, 2, 2, 0, 1}),
       3,
       2,
       {P2, P2, P0, P1, P1, P1}},
      {"rle8_runs_after_the_row_end_are_dropped",
       rle(1, 3, 2, {4, 1, 4, 2, 0, 1}),
       3,
       2,
       {P0, P0, P0, P1, P1, P1}},
      {"rle8_second_run_past_row", rle(1, 4, 1, {2, 1, 3, 2, 0, 0, 0, 1}), 4, 1, {P1, P1, P2, P2}},
      {"rle8_absolute_past_row",
       rle(1, 3, 2, {0, 4, 1, 2, 3, 4, 0, 0, 0, 4, 5, 6, 7, 1, 0, 0, 0, 1}),
       3,
       2,
       {P5, P6, P7, P1, P2, P3}},
      {"rle8_run_after_delta_to_row_end",
       rle(1, 3, 2, {0, 2, 3, 0, 1, 1, 0, 0, 3, 2, 0, 1}),
       3,
       2,
       {P2, P2, P2, P0, P0, P0}},
      {"rle4_run_past_row",
       rle(2, 3, 2, {4, 0x12, 0, 0, 4, 0x35, 0, 0, 0, 1}),
       3,
       2,
       {P3, P5, P3, P1, P2, P1}},
      {"rle4_absolute_past_row",
       rle(2, 3, 2, {0, 4, 0x12, 0x34, 0, 0, 0, 4, 0x56, 0x71, 0, 0, 0, 1}),
       3,
       2,
       {P5, P6, P7, P1, P2, P3}},
      // No end of bitmap: the end of the data ends the picture.
      {"rle8_no_end_of_bitmap_all_rows",
       rle(1, 3, 2, {3, 1, 0, 0, 3, 2, 0, 0}),
       3,
       2,
       {P2, P2, P2, P1, P1, P1}},
      {"rle8_no_end_of_bitmap_mid_row",
       rle(1, 3, 2, {3, 1, 0, 0, 1, 2}),
       3,
       2,
       {P2, P0, P0, P1, P1, P1}},
      {"rle4_no_end_of_bitmap",
       rle(2, 3, 2, {3, 0x12, 0, 0, 3, 0x35}),
       3,
       2,
       {P3, P5, P3, P1, P2, P1}},
      {"rle8_empty_stream_is_palette_entry_0",
       rle(1, 2, 2, {}, {0x445566, 0xFFFFFF}),
       2,
       2,
       {0x445566, 0x445566, 0x445566, 0x445566}},
      // The last row stored may lack its padding, bottom-up or top-down.
      {"24bit_last_padding_cut_by_1", cut(file24(false), 1), 3, 2, kColours6},
      {"24bit_last_padding_cut_by_3", cut(file24(false), 3), 3, 2, kColours6},
      {"24bit_top_down_last_padding_cut_by_3", cut(file24(true), 3), 3, 2, kColours6},
      {"1bit_last_padding_cut_by_3",
       cut(paletted(1, 2, 0, {1, 0, 1}), 3),
       3,
       1,
       {entry(1), entry(0), entry(1)}},
      // A declared palette count above 2^bits: the first 2^bits entries.
      {"8bit_300_entries_declared",
       paletted(8, 300, 300, {0, 1, 255}),
       3,
       1,
       {entry(0), entry(1), entry(255)}},
      {"8bit_count_huge", paletted(8, 8, 0xFFFFFFFF, {0, 7, 200}), 3, 1, {entry(0), entry(7), 0}},
      {"4bit_17_entries_declared",
       paletted(4, 17, 17, {0, 15, 1}),
       3,
       1,
       {entry(0), entry(15), entry(1)}},
      {"1bit_3_entries_declared",
       paletted(1, 3, 3, {1, 0, 1}),
       3,
       1,
       {entry(1), entry(0), entry(1)}},
      // A pixel offset of 0: the pixels follow the headers, masks and palette.
      {"offset_zero_24bit", file24(false, 0), 3, 2, kColours6},
      {"offset_zero_8bit_declared_count",
       paletted(8, 8, 8, {1, 2, 7}, true),
       3,
       1,
       {entry(1), entry(2), entry(7)}},
      {"offset_zero_8bit_count_0_is_256",
       paletted(8, 256, 0, {1, 2, 255}, true),
       3,
       1,
       {entry(1), entry(2), entry(255)}},
      {"offset_zero_4bit_20_declared",
       paletted(4, 20, 20, {1, 2, 3}, true),
       3,
       1,
       {entry(1), entry(2), entry(3)}},
      {"offset_zero_1bit_3_declared",
       paletted(1, 3, 3, {0, 1, 0}, true),
       3,
       1,
       {entry(0), entry(1), entry(0)}},
      {"offset_zero_core_1bit",
       paletted(1, 2, 0, {0, 1, 0}, true, 12),
       3,
       1,
       {entry(0), entry(1), entry(0)}},
      {"offset_zero_24bit_with_palette",
       paletted(24, 4, 4, {0x010203, 0x040506, 0x070809}, true),
       3,
       1,
       {0x010203, 0x040506, 0x070809}},
      {"offset_zero_16bit_masks", buildBmp(masked), 2, 1, {0xFF0000, 0x0000FF}},
      {"offset_zero_rle8", buildBmp(rleOffsetZero), 3, 2, {P2, P2, P2, P1, P1, P1}},
  };
}

class BentFileTest : public testing::TestWithParam<BentCase> {};

TEST_P(BentFileTest, GivesThePixelsTheSystemShows) {
  const BentCase& c = GetParam();
  const std::optional<Bitmap> bitmap = decode(c.file);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->width, c.width);
  EXPECT_EQ(bitmap->height, c.height);
  EXPECT_EQ(bitmap->pixels, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Files, BentFileTest, testing::ValuesIn(bentCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- Masked channels to 8 bits ----

// Levels as GDI gives them: a channel of n < 8 bits is moved to the top of
// the byte with its top bits repeated once below (c = v << (8 - n);
// c |= c >> n), a wider one keeps its top 8 bits. A mask's channel is its
// lowest unbroken run of set bits.
struct ChannelCase {
  const char* name;
  uint16_t bits;                // 16 or 32
  std::vector<uint32_t> masks;  // empty: BI_RGB (5-5-5 for 16 bits)
  uint32_t word;
  uint32_t expected;
};

std::vector<ChannelCase> channelCases() {
  const std::vector<uint32_t> m565 = {0xF800, 0x07E0, 0x001F};
  const std::vector<uint32_t> m555 = {0x7C00, 0x03E0, 0x001F};
  return {
      {"rgb555_levels_1_3_4", 16, {}, 1u << 10 | 3u << 5 | 4u, 0x081821},
      {"rgb555_levels_16_30_31", 16, {}, 16u << 10 | 30u << 5 | 31u, 0x84F7FF},
      {"bitfields555_levels_2_15_17", 16, m555, 2u << 10 | 15u << 5 | 17u, 0x107B8C},
      {"bitfields565_green_1", 16, m565, 1u << 5, 0x000400},
      {"bitfields565_green_16", 16, m565, 16u << 5, 0x004100},
      {"bitfields565_green_31_32", 16, m565, 31u << 5 | 1u << 11, 0x087D00},
      {"bitfields565_green_32", 16, m565, 32u << 5, 0x008200},
      {"bitfields565_green_62_63", 16, m565, 62u << 5 | 31u << 11 | 1u, 0xFFFB08},
      {"bitfields565_white", 16, m565, 0xFFFF, 0xFFFFFF},
      {"bitfields444", 16, {0x0F00, 0x00F0, 0x000F}, 0x018F, 0x1188FF},
      {"bitfields_1_3_7", 16, {0x0400, 0x0380, 0x007F}, 1u << 10 | 7u << 7 | 64u, 0xC0FC81},
      {"bitfields_3bit_level_1", 16, {0, 0x0380, 0}, 1u << 7, 0x002400},
      {"bitfields_2_bits", 32, {0xC0000000, 0x30000000, 0}, 1u << 30 | 3u << 28, 0x50F000},
      {"bitfields_10_bits",
       32,
       {0x3FF00000, 0x000FFC00, 0x3FF},
       4u << 20 | 511u << 10 | 1023u,
       0x017FFF},
      {"bitfields_9_and_16_bits", 32, {0x1FF00000, 0x0000FFFF, 0}, 300u << 20 | 384u, 0x960100},
      {"bitfields_8_bits_high", 32, {0xFF000000, 0x00FF0000, 0x0000FF00}, 0x0102037F, 0x010203},
      {"bitfields_broken_mask_uses_lowest_run", 16, {0, 0x0505, 0}, 0x0004, 0x000000},
      {"bitfields_broken_mask_lowest_bit", 16, {0, 0x0505, 0}, 0x0501, 0x00C000},
      {"bitfields_overlapping", 16, {0x00FF, 0x0FF0, 0xFF00}, 0x0505, 0x055005},
  };
}

class ChannelTest : public testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelTest, WidensLikeGdi) {
  const ChannelCase& c = GetParam();
  BmpParts parts;
  parts.width = 1;
  parts.height = 1;
  parts.bitsPerPixel = c.bits;
  parts.compression = c.masks.empty() ? 0 : 3;
  parts.masks = c.masks;
  parts.pixelData = packRows({c.word}, 1, 1, c.bits, false);
  const std::optional<Bitmap> bitmap = decode(buildBmp(parts));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->pixels[0], c.expected) << std::hex << bitmap->pixels[0];
}

INSTANTIATE_TEST_SUITE_P(Levels, ChannelTest, testing::ValuesIn(channelCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Every level of 5- and 6-bit channels, as GDI gave them for 5-5-5 words
// and 5-6-5 bit fields.
TEST(ChannelLevels, EveryFiveAndSixBitLevel) {
  const uint8_t kFiveBit[32] = {0x00, 0x08, 0x10, 0x18, 0x21, 0x29, 0x31, 0x39, 0x42, 0x4a, 0x52,
                                0x5a, 0x63, 0x6b, 0x73, 0x7b, 0x84, 0x8c, 0x94, 0x9c, 0xa5, 0xad,
                                0xb5, 0xbd, 0xc6, 0xce, 0xd6, 0xde, 0xe7, 0xef, 0xf7, 0xff};
  const uint8_t kSixBit[64] = {0x00, 0x04, 0x08, 0x0c, 0x10, 0x14, 0x18, 0x1c, 0x20, 0x24, 0x28,
                               0x2c, 0x30, 0x34, 0x38, 0x3c, 0x41, 0x45, 0x49, 0x4d, 0x51, 0x55,
                               0x59, 0x5d, 0x61, 0x65, 0x69, 0x6d, 0x71, 0x75, 0x79, 0x7d, 0x82,
                               0x86, 0x8a, 0x8e, 0x92, 0x96, 0x9a, 0x9e, 0xa2, 0xa6, 0xaa, 0xae,
                               0xb2, 0xb6, 0xba, 0xbe, 0xc3, 0xc7, 0xcb, 0xcf, 0xd3, 0xd7, 0xdb,
                               0xdf, 0xe3, 0xe7, 0xeb, 0xef, 0xf3, 0xf7, 0xfb, 0xff};
  // One pixel per level: red and blue count up to 31 (then repeat), green to 63.
  std::vector<uint32_t> words565;
  std::vector<uint32_t> words555;
  std::vector<uint32_t> expected565;
  std::vector<uint32_t> expected555;
  for (uint32_t v = 0; v < 64; ++v) {
    const uint32_t v5 = v & 31;
    words565.push_back(v5 << 11 | v << 5 | (31 - v5));
    expected565.push_back(uint32_t{kFiveBit[v5]} << 16 | uint32_t{kSixBit[v]} << 8 |
                          kFiveBit[31 - v5]);
    words555.push_back(v5 << 10 | (31 - v5) << 5 | v5);
    expected555.push_back(uint32_t{kFiveBit[v5]} << 16 | uint32_t{kFiveBit[31 - v5]} << 8 |
                          kFiveBit[v5]);
  }
  BmpParts parts;
  parts.width = 64;
  parts.height = 1;
  parts.bitsPerPixel = 16;
  parts.compression = 3;
  parts.masks = {0xF800, 0x07E0, 0x001F};
  parts.pixelData = packRows(words565, 64, 1, 16, false);
  std::optional<Bitmap> bitmap = decode(buildBmp(parts));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->pixels, expected565);

  parts.compression = 0;
  parts.masks.clear();
  parts.pixelData = packRows(words555, 64, 1, 16, false);
  bitmap = decode(buildBmp(parts));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->pixels, expected555);
}

}  // namespace
