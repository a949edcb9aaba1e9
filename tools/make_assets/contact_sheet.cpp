#include "tools/make_assets/contact_sheet.h"

#include <algorithm>

#include "tools/make_assets/pixel_font.h"

namespace {

constexpr int32_t kMaxSheetWidth = 2600;
constexpr int32_t kGap = 24;
constexpr int32_t kLabelScale = 2;
constexpr int32_t kLabelHeight = kGlyphHeight * kLabelScale + 8;
constexpr uint32_t kSheetBackground = 0x3C3C48;
constexpr uint32_t kFrameColor = 0x9090A0;
constexpr uint32_t kLabelColor = 0xFFFFFF;

struct Placement {
  int32_t x;
  int32_t y;
};

}  // namespace

Bitmap drawContactSheet(const std::vector<SheetEntry>& entries, int32_t scale) {
  // Shelf packing: left to right, a new row when the next picture would not fit.
  std::vector<Placement> places;
  int32_t x = kGap;
  int32_t y = kGap;
  int32_t rowHeight = 0;
  int32_t sheetWidth = 0;
  for (const SheetEntry& e : entries) {
    const int32_t w = std::max(e.picture.width * scale, textWidth(e.label, kLabelScale)) + 2;
    const int32_t h = e.picture.height * scale + 2 + kLabelHeight;
    if (x > kGap && x + w + kGap > kMaxSheetWidth) {
      x = kGap;
      y += rowHeight + kGap;
      rowHeight = 0;
    }
    places.push_back({x, y});
    x += w + kGap;
    rowHeight = std::max(rowHeight, h);
    sheetWidth = std::max(sheetWidth, x);
  }
  Bitmap sheet(sheetWidth, y + rowHeight + kGap, kSheetBackground);
  auto plot = [&](int32_t px, int32_t py, uint32_t c) {
    if (px >= 0 && py >= 0 && px < sheet.width && py < sheet.height) sheet.at(px, py) = c;
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    const Bitmap& pic = entries[i].picture;
    const Placement p = places[i];
    const int32_t w = pic.width * scale;
    const int32_t h = pic.height * scale;
    for (int32_t fx = -1; fx <= w; ++fx) {
      plot(p.x + 1 + fx, p.y, kFrameColor);
      plot(p.x + 1 + fx, p.y + h + 1, kFrameColor);
    }
    for (int32_t fy = 0; fy <= h + 1; ++fy) {
      plot(p.x, p.y + fy, kFrameColor);
      plot(p.x + w + 1, p.y + fy, kFrameColor);
    }
    for (int32_t py = 0; py < h; ++py) {
      for (int32_t px = 0; px < w; ++px) {
        plot(p.x + 1 + px, p.y + 1 + py, pic.at(px / scale, py / scale));
      }
    }
    forEachTextPixel(entries[i].label, p.x, p.y + h + 6, kLabelScale,
                     [&](int32_t tx, int32_t ty) { plot(tx, ty, kLabelColor); });
  }
  return sheet;
}
