// Every bitmap the game draws: present, decodable, stored at the size the
// game draws it, and following the mask convention.
#include <gtest/gtest.h>

#include <string>

#include "catalog/geometry.h"
#include "catalog/sprites.h"
#include "graphics/bitmap.h"
#include "tests/assets/asset_files.h"

namespace {

std::optional<Bitmap> decodeAsset(const std::string& name) {
  const std::vector<uint8_t> bytes = readBytes(kAssetDir + "/" + name);
  return decodeBmp(bytes.data(), bytes.size());
}

uint32_t bitsPerPixel(const std::string& name) {
  const std::vector<uint8_t> bytes = readBytes(kAssetDir + "/" + name);
  return bytes.size() >= 30 ? le16(bytes, 28) : 0;
}

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

TEST(SpriteFiles, EveryImageDecodesAtItsDrawnSizeAsA24BitBitmap) {
  for (const SpriteFiles& s : kSpriteFiles) {
    SCOPED_TRACE(s.image);
    const std::optional<Bitmap> image = decodeAsset(s.image);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, s.width);
    EXPECT_EQ(image->height, s.height);
    EXPECT_EQ(bitsPerPixel(s.image), 24u);
  }
}

TEST(SpriteFiles, EveryMaskMatchesItsImageAndIsPureBlackAndWhite) {
  for (const SpriteFiles& s : kSpriteFiles) {
    if (std::string(s.image) == s.mask) continue;
    SCOPED_TRACE(s.mask);
    const std::optional<Bitmap> image = decodeAsset(s.image);
    const std::optional<Bitmap> mask = decodeAsset(s.mask);
    ASSERT_TRUE(image.has_value());
    ASSERT_TRUE(mask.has_value());
    ASSERT_EQ(mask->width, image->width);
    ASSERT_EQ(mask->height, image->height);
    const uint32_t bits = bitsPerPixel(s.mask);
    EXPECT_TRUE(bits == 1 || bits == 24) << bits;
    size_t opaque = 0;
    size_t badMask = 0;
    size_t showsThrough = 0;
    for (size_t i = 0; i < mask->pixels.size(); ++i) {
      const uint32_t m = mask->pixels[i];
      if (m == kWhite) ++opaque;
      if (m != kWhite && m != kBlack) ++badMask;
      // Where the mask is black the image must be white, or the game's
      // (D | mask) & image would darken what lies beneath.
      if (m == kBlack && image->pixels[i] != kWhite) ++showsThrough;
    }
    EXPECT_EQ(badMask, 0u);
    EXPECT_EQ(showsThrough, 0u);
    EXPECT_GT(opaque, mask->pixels.size() / 4) << "the sprite is mostly empty";
  }
}

// The sprites that frame a coin must leave the coin itself visible.
TEST(SpriteFiles, BonusMarkerLeavesTheCoinUnderItClear) {
  const std::optional<Bitmap> mask = decodeAsset(spriteFiles(SpriteId::Bonus).mask);
  ASSERT_TRUE(mask.has_value());
  // The marker is drawn at the coin's corner plus (kBonusMarkerDx, kBonusMarkerDy):
  // the coin is the square from the negated offset on.
  const int32_t coinLeft = -kBonusMarkerDx;
  const int32_t coinTop = -kBonusMarkerDy;
  for (int32_t y = coinTop; y < coinTop + kCoinSize; ++y) {
    for (int32_t x = coinLeft; x < coinLeft + kCoinSize; ++x) {
      EXPECT_EQ(mask->at(x, y), kBlack) << x << "," << y;
    }
  }
}

}  // namespace
