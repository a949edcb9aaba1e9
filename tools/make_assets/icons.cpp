#include "tools/make_assets/icons.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "tools/make_assets/art.h"

namespace {

// The standard 16-colour palette of Windows icons.
constexpr std::array<Rgb, 16> kIconPalette = {{{0, 0, 0},
                                               {128, 0, 0},
                                               {0, 128, 0},
                                               {128, 128, 0},
                                               {0, 0, 128},
                                               {128, 0, 128},
                                               {0, 128, 128},
                                               {192, 192, 192},
                                               {128, 128, 128},
                                               {255, 0, 0},
                                               {0, 255, 0},
                                               {255, 255, 0},
                                               {0, 0, 255},
                                               {255, 0, 255},
                                               {0, 255, 255},
                                               {255, 255, 255}}};

uint8_t nearestPaletteIndex(Rgb c) {
  int32_t best = 0;
  int64_t bestDistance = INT64_MAX;
  for (int32_t i = 0; i < 16; ++i) {
    const int64_t dr = c.r - kIconPalette[i].r;
    const int64_t dg = c.g - kIconPalette[i].g;
    const int64_t db = c.b - kIconPalette[i].b;
    const int64_t d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// The DIB of one icon image: header (height doubled for the AND mask),
// palette, 4-bit colour rows and 1-bit mask rows, both bottom-up, each row
// padded to 4 bytes.
std::vector<uint8_t> iconDib(const IconImage& icon) {
  const int32_t n = icon.size;
  const uint32_t colorRow = static_cast<uint32_t>(((n * 4 + 31) / 32) * 4);
  const uint32_t maskRow = static_cast<uint32_t>(((n + 31) / 32) * 4);
  std::vector<uint8_t> out;
  put32(out, 40);
  put32(out, static_cast<uint32_t>(n));
  put32(out, static_cast<uint32_t>(n * 2));
  put16(out, 1);
  put16(out, 4);
  put32(out, 0);
  put32(out, (colorRow + maskRow) * static_cast<uint32_t>(n));
  put32(out, 0);
  put32(out, 0);
  put32(out, 16);
  put32(out, 0);
  for (const Rgb& c : kIconPalette) {
    out.push_back(static_cast<uint8_t>(c.b));
    out.push_back(static_cast<uint8_t>(c.g));
    out.push_back(static_cast<uint8_t>(c.r));
    out.push_back(0);
  }
  for (int32_t y = n - 1; y >= 0; --y) {
    std::vector<uint8_t> row(colorRow, 0);
    for (int32_t x = 0; x < n; ++x) {
      const size_t i = static_cast<size_t>(y * n + x);
      const uint8_t index = icon.transparent[i] ? 0 : icon.colorIndex[i];
      row[static_cast<size_t>(x / 2)] |= static_cast<uint8_t>(x % 2 == 0 ? index << 4 : index);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int32_t y = n - 1; y >= 0; --y) {
    std::vector<uint8_t> row(maskRow, 0);
    for (int32_t x = 0; x < n; ++x) {
      if (icon.transparent[static_cast<size_t>(y * n + x)]) {
        row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

void putBigEndian32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

uint32_t crc32Of(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
  putBigEndian32(out, static_cast<uint32_t>(body.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  putBigEndian32(out, crc32Of(out.data() + typeAt, body.size() + 4));
}

// A zlib stream of stored deflate blocks (at most 65535 bytes each): the
// icons are small, and the bytes stay the same on every platform.
std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t at = 0;
  do {
    const size_t len = std::min<size_t>(65535, raw.size() - at);
    z.push_back(at + len == raw.size() ? 1 : 0);
    z.push_back(static_cast<uint8_t>(len));
    z.push_back(static_cast<uint8_t>(len >> 8));
    z.push_back(static_cast<uint8_t>(~len));
    z.push_back(static_cast<uint8_t>(~len >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + len));
    at += len;
  } while (at < raw.size());
  uint32_t a = 1;
  uint32_t b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  putBigEndian32(z, (b << 16) | a);
  return z;
}

}  // namespace

Layer drawIconArt(int32_t size) {
  Layer layer(size, size);
  const double n = size;
  // The picture's line unit: one pixel up to 32 x 32 (where the small icons
  // are tuned to the pixel grid), then growing with the size so that the
  // outline and the face's offset keep their share of the coin.
  const double u = n > 32 ? n / 32 : 1;
  const double cx = n / 2;
  const double cy = n / 2;
  const double r = n / 2 - 0.5 * u;
  // A coin in the flat yellow and olive of the 16-colour palette: a black
  // outline, an olive rim, the face lifted toward the top left, a glint.
  fillEllipse(layer, cx, cy, r, r, solid(Rgb{0, 0, 0}));
  fillEllipse(layer, cx, cy, r - u, r - u, solid(Rgb{128, 128, 0}));
  fillEllipse(layer, cx - 0.5 * u, cy - 0.5 * u, r * 0.78, r * 0.78, solid(Rgb{255, 255, 0}));
  fillEllipse(layer, cx - r * 0.45, cy - r * 0.5, r * 0.16, r * 0.12, solid(Rgb{255, 255, 255}));
  const double s = r * 1.1;  // side of the letter's box
  const double x0 = cx - s / 2;
  const double y0 = cy - s / 2;
  auto p = [&](double fx, double fy) { return Point{x0 + fx * s, y0 + fy * s}; };
  fillPolygon(layer,
              {p(0.1, 0.08), p(0.9, 0.08), p(0.9, 0.28), p(0.42, 0.72), p(0.9, 0.72), p(0.9, 0.92),
               p(0.1, 0.92), p(0.1, 0.72), p(0.58, 0.28), p(0.1, 0.28)},
              solid(Rgb{128, 0, 0}));
  return layer;
}

IconImage quantiseIcon(const Layer& art) {
  IconImage icon;
  icon.size = art.width;
  const size_t count = static_cast<size_t>(art.width) * static_cast<size_t>(art.height);
  icon.colorIndex.resize(count);
  icon.transparent.resize(count);
  for (int32_t y = 0; y < art.height; ++y) {
    for (int32_t x = 0; x < art.width; ++x) {
      const size_t i = art.index(x, y);
      const bool clear = art.alphaAt(x, y) < 128;
      icon.transparent[i] = clear ? 1 : 0;
      icon.colorIndex[i] = clear ? 0 : nearestPaletteIndex(art.colorAt(x, y));
    }
  }
  return icon;
}

std::vector<uint8_t> encodeIco(const std::vector<IconImage>& images) {
  std::vector<std::vector<uint8_t>> dibs;
  for (const IconImage& icon : images) dibs.push_back(iconDib(icon));
  std::vector<uint8_t> out;
  put16(out, 0);
  put16(out, 1);  // icon resource
  put16(out, static_cast<uint32_t>(images.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    out.push_back(static_cast<uint8_t>(images[i].size));
    out.push_back(static_cast<uint8_t>(images[i].size));
    out.push_back(16);  // colours
    out.push_back(0);
    put16(out, 1);  // planes
    put16(out, 4);  // bits per pixel
    put32(out, static_cast<uint32_t>(dibs[i].size()));
    put32(out, offset);
    offset += static_cast<uint32_t>(dibs[i].size());
  }
  for (const auto& dib : dibs) out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

Layer desktopIcon(int32_t size) {
  if (size > kLargestPixelIcon) return drawIconArt(size);
  // The window icon's own pixels: its colours and its mask.
  const IconImage icon = quantiseIcon(drawIconArt(size));
  Layer layer(size, size);
  for (size_t i = 0; i < layer.color.size(); ++i) {
    layer.color[i] = packRgb(kIconPalette[icon.colorIndex[i]]);
    layer.alpha[i] = icon.transparent[i] ? 0 : 255;
  }
  return layer;
}

std::vector<uint8_t> encodeRgbaPng(const Layer& layer) {
  std::vector<uint8_t> raw;
  raw.reserve(layer.color.size() * 4 + static_cast<size_t>(layer.height));
  for (int32_t y = 0; y < layer.height; ++y) {
    raw.push_back(0);  // filter: none
    for (int32_t x = 0; x < layer.width; ++x) {
      const uint8_t a = layer.alphaAt(x, y);
      // A clear pixel has no colour: the same bytes whatever was under it.
      const Rgb c = a == 0 ? Rgb{} : layer.colorAt(x, y);
      raw.push_back(static_cast<uint8_t>(c.r));
      raw.push_back(static_cast<uint8_t>(c.g));
      raw.push_back(static_cast<uint8_t>(c.b));
      raw.push_back(a);
    }
  }
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  putBigEndian32(header, static_cast<uint32_t>(layer.width));
  putBigEndian32(header, static_cast<uint32_t>(layer.height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  putChunk(out, "IHDR", header);
  putChunk(out, "IDAT", zlibStored(raw));
  putChunk(out, "IEND", {});
  return out;
}

Bitmap iconPreview(const IconImage& icon, uint32_t background) {
  Bitmap out(icon.size, icon.size, background);
  for (size_t i = 0; i < out.pixels.size(); ++i) {
    if (!icon.transparent[i]) out.pixels[i] = packRgb(kIconPalette[icon.colorIndex[i]]);
  }
  return out;
}
