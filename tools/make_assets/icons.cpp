#include "tools/make_assets/icons.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "graphics/png_writer.h"
#include "tools/make_assets/raster.h"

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
  std::vector<uint32_t> argb(layer.color.size());
  for (int32_t y = 0; y < layer.height; ++y) {
    for (int32_t x = 0; x < layer.width; ++x) {
      const uint8_t a = layer.alphaAt(x, y);
      // A clear pixel has no colour: the same bytes whatever was under it.
      const Rgb c = a == 0 ? Rgb{} : layer.colorAt(x, y);
      argb[static_cast<size_t>(y) * layer.width + x] =
          (uint32_t{a} << 24) | (static_cast<uint32_t>(c.r) << 16) |
          (static_cast<uint32_t>(c.g) << 8) | static_cast<uint32_t>(c.b);
    }
  }
  return encodePngRgba(argb.data(), layer.width, layer.height);
}

Bitmap iconPreview(const IconImage& icon, uint32_t background) {
  Bitmap out(icon.size, icon.size, background);
  for (size_t i = 0; i < out.pixels.size(); ++i) {
    if (!icon.transparent[i]) out.pixels[i] = packRgb(kIconPalette[icon.colorIndex[i]]);
  }
  return out;
}
