#include "shell/common/icon_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

void put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t paletteColour(int32_t i) {
  return static_cast<uint32_t>(i * 0x101010 + 0x000F01);
}

// A one-image .ico: 32 x 32, 4 bits per pixel, colour index (x + 2y) % 16,
// transparent in the 4 left columns and the top row.
std::vector<uint8_t> makeIco() {
  constexpr int32_t n = 32;
  std::vector<uint8_t> dib;
  put(dib, 40, 4);
  put(dib, n, 4);
  put(dib, 2 * n, 4);
  put(dib, 1, 2);
  put(dib, 4, 2);
  for (int i = 0; i < 6; ++i) put(dib, 0, 4);  // compression .. important colours
  for (int32_t i = 0; i < 16; ++i) put(dib, paletteColour(i), 4);  // stored as B, G, R, 0
  for (int32_t y = n - 1; y >= 0; --y) {                           // bottom-up rows of 16 bytes
    for (int32_t x = 0; x < n; x += 2) {
      dib.push_back(static_cast<uint8_t>((((x + 2 * y) % 16) << 4) | ((x + 1 + 2 * y) % 16)));
    }
  }
  for (int32_t y = n - 1; y >= 0; --y) {  // AND mask, 4 bytes a row
    const uint8_t first = y == 0 ? 0xFF : 0xF0;
    const uint8_t rest = y == 0 ? 0xFF : 0x00;
    dib.insert(dib.end(), {first, rest, rest, rest});
  }
  std::vector<uint8_t> ico;
  put(ico, 0, 2);
  put(ico, 1, 2);
  put(ico, 1, 2);
  ico.insert(ico.end(), {n, n, 16, 0});
  put(ico, 1, 2);
  put(ico, 4, 2);
  put(ico, static_cast<uint32_t>(dib.size()), 4);
  put(ico, 22, 4);
  ico.insert(ico.end(), dib.begin(), dib.end());
  return ico;
}

TEST(IconFile, DecodesColoursAndTransparency) {
  const std::vector<uint8_t> ico = makeIco();
  const auto icon = decodeIcoImage(ico.data(), ico.size(), 32);
  ASSERT_TRUE(icon.has_value());
  ASSERT_EQ(icon->size, 32);
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x) {
      const size_t at = static_cast<size_t>(y) * 32 + x;
      EXPECT_EQ(icon->pixels[at], paletteColour((x + 2 * y) % 16)) << x << "," << y;
      EXPECT_EQ(icon->opaque[at], (x >= 4 && y != 0) ? 1 : 0) << x << "," << y;
    }
  }
}

TEST(IconFile, MissingSizesAndDamagedFilesGiveNothing) {
  const std::vector<uint8_t> ico = makeIco();
  EXPECT_FALSE(decodeIcoImage(ico.data(), ico.size(), 16).has_value());
  for (size_t cut = 0; cut < ico.size(); ++cut) {
    EXPECT_FALSE(decodeIcoImage(ico.data(), cut, 32).has_value()) << cut;
  }
  std::vector<uint8_t> farOffset = ico;
  farOffset[18] = 0xFF;  // image offset past the end
  EXPECT_FALSE(decodeIcoImage(farOffset.data(), farOffset.size(), 32).has_value());
  std::vector<uint8_t> png = ico;
  png[22] = 0x89;  // an image that is not a DIB
  EXPECT_FALSE(decodeIcoImage(png.data(), png.size(), 32).has_value());
  EXPECT_FALSE(readIcoImage("/nonexistent/zelvora107.ico", 32).has_value());
}

}  // namespace
