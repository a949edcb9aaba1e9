// The icons: 16-colour .ico files for the Win32 resources, PNG icons for the
// Linux desktop entry.
#include <gtest/gtest.h>

#include <string>

#include "tests/assets/asset_files.h"

namespace {

struct IcoFile {
  const char* name;
  std::vector<uint32_t> sizes;
};

TEST(IconFiles, IcoFilesHoldTheirImagesAt4BitsPerPixelWithAMask) {
  const IcoFile files[] = {{"icons/zelvora107.ico", {32, 16}}, {"icons/zelvora108.ico", {16}}};
  for (const IcoFile& f : files) {
    SCOPED_TRACE(f.name);
    const std::vector<uint8_t> b = readBytes(kAssetDir + "/" + f.name);
    ASSERT_GE(b.size(), 6u);
    EXPECT_EQ(le16(b, 0), 0u);
    EXPECT_EQ(le16(b, 2), 1u);  // an icon, not a cursor
    ASSERT_EQ(le16(b, 4), f.sizes.size());
    for (size_t i = 0; i < f.sizes.size(); ++i) {
      const size_t entry = 6 + 16 * i;
      ASSERT_GE(b.size(), entry + 16);
      const uint32_t n = f.sizes[i];
      EXPECT_EQ(b[entry], n);
      EXPECT_EQ(b[entry + 1], n);
      EXPECT_EQ(b[entry + 2], 16u);       // colours
      EXPECT_EQ(le16(b, entry + 6), 4u);  // bits per pixel
      const uint32_t size = le32(b, entry + 8);
      const uint32_t offset = le32(b, entry + 12);
      ASSERT_LE(static_cast<size_t>(offset) + size, b.size());
      // The image: a 40-byte header of twice the height (colour rows, then
      // the AND mask), 16 palette entries, 4-bit rows and 1-bit mask rows.
      EXPECT_EQ(le32(b, offset), 40u);
      EXPECT_EQ(le32(b, offset + 4), n);
      EXPECT_EQ(le32(b, offset + 8), 2 * n);
      EXPECT_EQ(le16(b, offset + 14), 4u);
      const uint32_t colorRow = (n * 4 + 31) / 32 * 4;
      const uint32_t maskRow = (n + 31) / 32 * 4;
      EXPECT_EQ(size, 40 + 16 * 4 + (colorRow + maskRow) * n);
    }
  }
}

TEST(IconFiles, DesktopPngIconsHaveTheirSizes) {
  for (uint32_t n : {16u, 32u, 48u, 64u, 128u, 256u}) {
    const std::string name =
        "icons/hicolor/" + std::to_string(n) + "x" + std::to_string(n) + "/apps/zelvora.png";
    SCOPED_TRACE(name);
    const std::vector<uint8_t> b = readBytes(kAssetDir + "/" + name);
    ASSERT_GE(b.size(), 24u);
    EXPECT_EQ(be32(b, 0), 0x89504E47u);  // the PNG signature
    EXPECT_EQ(be32(b, 16), n);           // IHDR width
    EXPECT_EQ(be32(b, 20), n);           // IHDR height
  }
}

}  // namespace
