// The icons: 16-colour .ico files for the Win32 resources, PNG icons for the
// Linux desktop entry.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/assets/asset_files.h"

namespace {

// A decoded picture: straight RGBA, rows top-down.
struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<Rgba> pixels;
  const Rgba& at(uint32_t x, uint32_t y) const { return pixels[size_t{y} * width + x]; }
};

std::string iconPngName(uint32_t n) {
  return "icons/hicolor/" + std::to_string(n) + "x" + std::to_string(n) + "/apps/zelvora.png";
}

// Reads an 8-bit RGBA PNG whose zlib stream is made of stored blocks and
// whose rows are unfiltered, which is what the asset generator writes;
// anything else fails the test with a message.
Picture readStoredRgbaPng(const std::vector<uint8_t>& b) {
  Picture pic;
  if (b.size() < 8 || be32(b, 0) != 0x89504E47u || be32(b, 4) != 0x0D0A1A0Au) {
    ADD_FAILURE() << "not a PNG";
    return {};
  }
  std::vector<uint8_t> z;
  for (size_t at = 8; at + 12 <= b.size();) {
    const uint32_t length = be32(b, at);
    const std::string type(b.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           b.begin() + static_cast<std::ptrdiff_t>(at + 8));
    if (at + 12 + length > b.size()) break;
    const size_t body = at + 8;
    if (type == "IHDR") {
      pic.width = be32(b, body);
      pic.height = be32(b, body + 4);
      if (b[body + 8] != 8 || b[body + 9] != 6 || b[body + 12] != 0) {
        ADD_FAILURE() << "not 8-bit RGBA, non-interlaced";
        return {};
      }
    } else if (type == "IDAT") {
      z.insert(z.end(), b.begin() + static_cast<std::ptrdiff_t>(body),
               b.begin() + static_cast<std::ptrdiff_t>(body + length));
    }
    at += 12 + length;
  }
  std::vector<uint8_t> raw;
  size_t at = 2;  // past the zlib header
  for (bool last = false; !last;) {
    if (at + 5 > z.size() || (z[at] & 0x06) != 0) {
      ADD_FAILURE() << "the image data is not stored deflate blocks";
      return {};
    }
    last = (z[at] & 1) != 0;
    const size_t len = z[at + 1] | size_t{z[at + 2]} << 8;
    at += 5;
    if (at + len > z.size()) {
      ADD_FAILURE() << "a stored block runs past the data";
      return {};
    }
    raw.insert(raw.end(), z.begin() + static_cast<std::ptrdiff_t>(at),
               z.begin() + static_cast<std::ptrdiff_t>(at + len));
    at += len;
  }
  const size_t stride = size_t{pic.width} * 4 + 1;
  if (raw.size() != stride * pic.height) {
    ADD_FAILURE() << "image data of " << raw.size() << " bytes";
    return {};
  }
  for (uint32_t y = 0; y < pic.height; ++y) {
    const uint8_t* row = raw.data() + y * stride;
    if (row[0] != 0) {
      ADD_FAILURE() << "row " << y << " is filtered";
      return {};
    }
    for (uint32_t x = 0; x < pic.width; ++x) {
      const uint8_t* p = row + 1 + 4 * x;
      pic.pixels.push_back({p[0], p[1], p[2], p[3]});
    }
  }
  return pic;
}

// The n x n image of a 4-bit .ico file: its palette colours, clear (alpha 0)
// where the AND mask is set.
Picture readIcoImage(const std::vector<uint8_t>& b, uint32_t n) {
  const size_t count = b.size() >= 6 ? le16(b, 4) : 0;
  for (size_t i = 0; i < count && 6 + 16 * (i + 1) <= b.size(); ++i) {
    const size_t entry = 6 + 16 * i;
    if (b[entry] != n) continue;
    const size_t dib = le32(b, entry + 12);
    const size_t palette = dib + 40;
    const size_t colorRow = (n * 4 + 31) / 32 * 4;
    const size_t maskRow = (n + 31) / 32 * 4;
    const size_t colors = palette + 16 * 4;
    const size_t mask = colors + colorRow * n;
    if (mask + maskRow * n > b.size() || le16(b, dib + 14) != 4) break;
    Picture pic{n, n, std::vector<Rgba>(size_t{n} * n)};
    for (uint32_t y = 0; y < n; ++y) {
      const uint32_t row = n - 1 - y;  // bottom-up
      for (uint32_t x = 0; x < n; ++x) {
        const uint8_t pair = b[colors + row * colorRow + x / 2];
        const size_t index = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
        const bool clear = (b[mask + row * maskRow + x / 8] & (0x80 >> (x % 8))) != 0;
        const size_t c = palette + 4 * index;
        pic.pixels[size_t{y} * n + x] = {b[c + 2], b[c + 1], b[c], uint8_t(clear ? 0 : 255)};
      }
    }
    return pic;
  }
  ADD_FAILURE() << "no " << n << " x " << n << " image";
  return {};
}

// The picture reduced to n x n by averaging each block of pixels, colours
// weighted by their opacity (a clear pixel adds no colour).
Picture boxDownscale(const Picture& big, uint32_t n) {
  const uint32_t k = big.width / n;
  Picture out{n, n, std::vector<Rgba>(size_t{n} * n)};
  for (uint32_t y = 0; y < n; ++y) {
    for (uint32_t x = 0; x < n; ++x) {
      double r = 0, g = 0, bl = 0, a = 0;
      for (uint32_t dy = 0; dy < k; ++dy) {
        for (uint32_t dx = 0; dx < k; ++dx) {
          const Rgba& p = big.at(x * k + dx, y * k + dy);
          r += p.r * p.a;
          g += p.g * p.a;
          bl += p.b * p.a;
          a += p.a;
        }
      }
      Rgba& o = out.pixels[size_t{y} * n + x];
      if (a > 0) {
        o.r = static_cast<uint8_t>(std::lround(r / a));
        o.g = static_cast<uint8_t>(std::lround(g / a));
        o.b = static_cast<uint8_t>(std::lround(bl / a));
      }
      o.a = static_cast<uint8_t>(std::lround(a / (k * k)));
    }
  }
  return out;
}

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
    const std::string name = iconPngName(n);
    SCOPED_TRACE(name);
    const std::vector<uint8_t> b = readBytes(kAssetDir + "/" + name);
    ASSERT_GE(b.size(), 24u);
    EXPECT_EQ(be32(b, 0), 0x89504E47u);  // the PNG signature
    EXPECT_EQ(be32(b, 16), n);           // IHDR width
    EXPECT_EQ(be32(b, 20), n);           // IHDR height
  }
}

// The desktop icons the window icon's size shares are its very pixels:
// the same colours, clear exactly where its mask is set.
TEST(IconFiles, SmallDesktopIconsAreTheWindowIconsImages) {
  const std::vector<uint8_t> ico = readBytes(kAssetDir + "/icons/zelvora107.ico");
  for (uint32_t n : {16u, 32u}) {
    SCOPED_TRACE(n);
    const Picture want = readIcoImage(ico, n);
    const Picture got = readStoredRgbaPng(readBytes(kAssetDir + "/" + iconPngName(n)));
    ASSERT_EQ(want.pixels.size(), size_t{n} * n);
    ASSERT_EQ(got.width, n);
    ASSERT_EQ(got.height, n);
    size_t clear = 0;
    for (uint32_t y = 0; y < n; ++y) {
      for (uint32_t x = 0; x < n; ++x) {
        const Rgba& w = want.at(x, y);
        const Rgba& g = got.at(x, y);
        ASSERT_EQ(g.a, w.a) << "at " << x << "," << y;
        if (w.a == 0) {
          ++clear;
          continue;
        }
        const auto rgb = [](const Rgba& c) { return c.r << 16 | c.g << 8 | c.b; };
        ASSERT_EQ(rgb(g), rgb(w)) << "at " << x << "," << y;
      }
    }
    // A round coin: the corners are clear, the middle is not.
    EXPECT_GT(clear, size_t{n} * n / 8);
    EXPECT_LT(clear, size_t{n} * n / 2);
  }
}

// Every larger desktop icon is the same picture: reduced to 32 x 32 it
// covers the window icon's opaque pixels and leaves its clear ones, in
// close to its colours.
TEST(IconFiles, LargeDesktopIconsReduceToTheWindowIcon) {
  const Picture small = readIcoImage(readBytes(kAssetDir + "/icons/zelvora107.ico"), 32);
  ASSERT_EQ(small.pixels.size(), 32u * 32u);
  for (uint32_t n : {64u, 128u, 256u}) {
    SCOPED_TRACE(n);
    const Picture big = readStoredRgbaPng(readBytes(kAssetDir + "/" + iconPngName(n)));
    ASSERT_EQ(big.width, n);
    ASSERT_EQ(big.height, n);
    const Picture reduced = boxDownscale(big, 32);
    int coverageMismatches = 0;
    int colourPixels = 0;
    double colourDistance = 0;
    for (size_t i = 0; i < small.pixels.size(); ++i) {
      const Rgba& w = small.pixels[i];
      const Rgba& g = reduced.pixels[i];
      if ((w.a == 255) != (g.a >= 128)) ++coverageMismatches;
      if (w.a == 255 && g.a == 255) {
        ++colourPixels;
        colourDistance += std::abs(g.r - w.r) + std::abs(g.g - w.g) + std::abs(g.b - w.b);
      }
    }
    // Only pixels on the coin's edge may fall either way (a 32-pixel circle
    // crosses about a hundred).
    EXPECT_LE(coverageMismatches, 32);
    ASSERT_GT(colourPixels, 32 * 32 / 2);
    // Mean over the three channels, per pixel: edges between the colour
    // areas blend, the areas themselves are the window icon's colours.
    EXPECT_LT(colourDistance / colourPixels / 3, 16.0);
  }
}

// 48 is no multiple of 32: it is checked against the 16 x 16 image.
TEST(IconFiles, The48PixelIconReducesToTheSmallWindowIcon) {
  const Picture small = readIcoImage(readBytes(kAssetDir + "/icons/zelvora107.ico"), 16);
  const Picture big = readStoredRgbaPng(readBytes(kAssetDir + "/" + iconPngName(48)));
  ASSERT_EQ(small.pixels.size(), 16u * 16u);
  ASSERT_EQ(big.width, 48u);
  const Picture reduced = boxDownscale(big, 16);
  int coverageMismatches = 0;
  for (size_t i = 0; i < small.pixels.size(); ++i) {
    if ((small.pixels[i].a == 255) != (reduced.pixels[i].a >= 128)) ++coverageMismatches;
  }
  EXPECT_LE(coverageMismatches, 12);
}

}  // namespace
