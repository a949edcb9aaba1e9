// The GDI text backend (Windows): TextOutA with the game's font, drawn into
// the canvas pixels through the DC that holds them (graphics/text_gdi.h), or
// through a temporary DIB section when no DC does. The box it reports is
// that of the pixels TextOutA changed.
#include "graphics/text_gdi.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/gdi_dib.h"
#include "graphics/text.h"

namespace {

// A DC that holds a canvas's pixels, and the pixels it held when it was given.
struct TextDc {
  const Canvas* canvas = nullptr;
  const uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  HDC dc = nullptr;
};

// The game has two canvases (the main window's and the About box's); tests
// may add a couple.
constexpr int kMaxTextDcs = 4;
TextDc textDcs[kMaxTextDcs];

HDC dcHolding(const Canvas& canvas) {
  for (const TextDc& entry : textDcs) {
    if (entry.canvas != &canvas) continue;
    const bool samePixels = entry.pixels == canvas.pixels && entry.width == canvas.width &&
                            entry.height == canvas.height;
    return samePixels ? entry.dc : nullptr;
  }
  return nullptr;
}

// Draws with the font selected into `dc`, transparent background.
void textOut(HDC dc, int32_t x, int32_t y, const char* text, int length, uint32_t colorRefValue) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, static_cast<COLORREF>(colorRefValue));
  TextOutA(dc, x, y, text, length);
  GdiFlush();
}

// The canvas area the text can touch: its extent, widened by one cell of the
// font GDI gave on each side for overhangs, clipped to the canvas. False when
// nothing is left.
bool textRegion(HDC dc, const Canvas& canvas, int32_t x, int32_t y, const char* text, int length,
                RECT& region) {
  SIZE extent{};
  GetTextExtentPoint32A(dc, text, length, &extent);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  const int64_t margin = metrics.tmHeight > 0 ? metrics.tmHeight : 1;
  region.left = static_cast<LONG>(std::max<int64_t>(int64_t{x} - margin, 0));
  region.top = static_cast<LONG>(std::max<int64_t>(int64_t{y} - margin, 0));
  region.right =
      static_cast<LONG>(std::min<int64_t>(int64_t{x} + extent.cx + margin, canvas.width));
  region.bottom =
      static_cast<LONG>(std::min<int64_t>(int64_t{y} + extent.cy + margin, canvas.height));
  return region.left < region.right && region.top < region.bottom;
}

// Grows `changed` by the pixels of one region row that differ from `before`.
void includeChangedRow(const uint32_t* before, const uint32_t* after, int32_t regionWidth,
                       int32_t left, int32_t y, CanvasRect& changed) {
  for (int32_t column = 0; column < regionWidth; ++column) {
    if (before[column] != after[column]) includePixel(changed, left + column, y);
  }
}

// The canvas pixels are a DIB section selected into `dc`: draws straight
// into them, comparing the region with a copy kept from before.
CanvasRect drawThroughCanvasDc(HDC dc, Canvas& canvas, const RECT& region, int32_t x, int32_t y,
                               const char* text, int length, uint32_t colorRefValue) {
  const int32_t regionWidth = region.right - region.left;
  const int32_t regionHeight = region.bottom - region.top;
  // Kept from call to call, so that the game's texts allocate only once.
  static std::vector<uint32_t> before;
  before.resize(static_cast<size_t>(regionWidth) * static_cast<size_t>(regionHeight));
  GdiFlush();
  for (int32_t row = 0; row < regionHeight; ++row) {
    std::memcpy(&before[static_cast<size_t>(row) * regionWidth],
                &canvas.pixels[(region.top + row) * canvas.width + region.left],
                static_cast<size_t>(regionWidth) * sizeof(uint32_t));
  }
  textOut(dc, x, y, text, length, colorRefValue);
  CanvasRect changed;
  for (int32_t row = 0; row < regionHeight; ++row) {
    includeChangedRow(&before[static_cast<size_t>(row) * regionWidth],
                      &canvas.pixels[(region.top + row) * canvas.width + region.left], regionWidth,
                      region.left, region.top + row, changed);
  }
  return changed;
}

// No DC holds the canvas pixels (tests, the replay runner): copies the region
// into a temporary top-down 32-bit DIB section selected into `dc`, draws
// there and copies the changed pixels back.
CanvasRect drawThroughTemporaryDib(HDC dc, Canvas& canvas, const RECT& region, int32_t x, int32_t y,
                                   const char* text, int length, uint32_t colorRefValue) {
  const int32_t regionWidth = region.right - region.left;
  const int32_t regionHeight = region.bottom - region.top;
  void* bits = nullptr;
  HBITMAP dib = createTopDownDib(dc, regionWidth, regionHeight, bits);
  CanvasRect changed;
  if (dib != nullptr && bits != nullptr) {
    HGDIOBJ oldBitmap = SelectObject(dc, dib);
    auto* dibPixels = static_cast<uint32_t*>(bits);
    const size_t rowBytes = static_cast<size_t>(regionWidth) * sizeof(uint32_t);
    for (int32_t row = 0; row < regionHeight; ++row) {
      std::memcpy(dibPixels + static_cast<ptrdiff_t>(row) * regionWidth,
                  &canvas.pixels[(region.top + row) * canvas.width + region.left], rowBytes);
    }
    textOut(dc, x - region.left, y - region.top, text, length, colorRefValue);
    for (int32_t row = 0; row < regionHeight; ++row) {
      uint32_t* target = &canvas.pixels[(region.top + row) * canvas.width + region.left];
      uint32_t* source = dibPixels + static_cast<ptrdiff_t>(row) * regionWidth;
      // GDI may write the unused top byte; canvas pixels keep it 0.
      for (int32_t column = 0; column < regionWidth; ++column) source[column] &= 0x00FFFFFFu;
      includeChangedRow(target, source, regionWidth, region.left, region.top + row, changed);
      std::memcpy(target, source, rowBytes);
    }
    SelectObject(dc, oldBitmap);
  }
  if (dib != nullptr) DeleteObject(dib);
  return changed;
}

}  // namespace

HFONT createGameFont(int32_t cellHeight) {
  return CreateFontA(cellHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET,
                     OUT_CHARACTER_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, kGdiGameFace);
}

void setTextDc(const Canvas& canvas, HDC dc) {
  TextDc* slot = nullptr;
  for (TextDc& entry : textDcs) {
    if (entry.canvas == &canvas) slot = &entry;
  }
  for (TextDc& entry : textDcs) {
    if (slot == nullptr && dc != nullptr && entry.canvas == nullptr) slot = &entry;
  }
  if (slot == nullptr) return;  // a canvas beyond the table draws through temporary DIBs
  *slot =
      dc != nullptr ? TextDc{&canvas, canvas.pixels, canvas.width, canvas.height, dc} : TextDc{};
}

CanvasRect renderText(Canvas& canvas, int32_t x, int32_t y, const char* sjisText,
                      int32_t cellHeight, uint32_t colorRefValue) {
  CanvasRect changed;
  if (sjisText == nullptr || sjisText[0] == '\0' || !canvas.attached()) return changed;
  const int length = static_cast<int>(std::strlen(sjisText));
  HDC canvasDc = dcHolding(canvas);
  HDC dc = canvasDc != nullptr ? canvasDc : CreateCompatibleDC(nullptr);
  if (dc == nullptr) return changed;
  HFONT font = createGameFont(cellHeight);
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT region{};
  if (textRegion(dc, canvas, x, y, sjisText, length, region)) {
    changed =
        canvasDc != nullptr
            ? drawThroughCanvasDc(dc, canvas, region, x, y, sjisText, length, colorRefValue)
            : drawThroughTemporaryDib(dc, canvas, region, x, y, sjisText, length, colorRefValue);
  }
  SelectObject(dc, oldFont);
  if (canvasDc == nullptr) DeleteDC(dc);
  if (font != nullptr) DeleteObject(font);
  return changed;
}
