// The GDI text backend (Windows): TextOutA with the game's font, drawn into
// the canvas pixels through the DIB section the Win32 shell selected into its
// memory DC, or through a temporary DIB section when the canvas has no DC.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "graphics/canvas.h"
#include "graphics/text.h"

namespace {

// "ＭＳ ゴシック" as code page 932 bytes.
constexpr const char* kGameFace = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";

HFONT makeGameFont(int32_t cellHeight) {
  return CreateFontA(cellHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET,
                     OUT_CHARACTER_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, kGameFace);
}

// Draws with the font selected into `dc`, transparent background.
void textOut(HDC dc, int32_t x, int32_t y, const char* text, int length, uint32_t colorRefValue) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, static_cast<COLORREF>(colorRefValue));
  TextOutA(dc, x, y, text, length);
  GdiFlush();
}

// The canvas area the text can touch: its extent, widened by one cell on
// each side for overhangs, clipped to the canvas. False when nothing is left.
bool textRegion(HDC dc, const Canvas& canvas, int32_t x, int32_t y, const char* text, int length,
                int32_t cellHeight, RECT& region) {
  SIZE extent{};
  GetTextExtentPoint32A(dc, text, length, &extent);
  const int32_t margin = cellHeight > 0 ? cellHeight : -cellHeight;
  region.left = x - margin > 0 ? x - margin : 0;
  region.top = y - margin > 0 ? y - margin : 0;
  const int32_t right = x + extent.cx + margin;
  const int32_t bottom = y + extent.cy + margin;
  region.right = right < canvas.width ? right : canvas.width;
  region.bottom = bottom < canvas.height ? bottom : canvas.height;
  return region.left < region.right && region.top < region.bottom;
}

// No DC holds the canvas pixels (tests, the replay runner): copy the touched
// region into a temporary top-down 32-bit DIB section, draw, copy it back.
void drawThroughTemporaryDib(Canvas& canvas, int32_t x, int32_t y, const char* text, int length,
                             int32_t cellHeight, uint32_t colorRefValue, HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return;
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT region{};
  if (textRegion(dc, canvas, x, y, text, length, cellHeight, region)) {
    const int32_t regionWidth = region.right - region.left;
    const int32_t regionHeight = region.bottom - region.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = regionWidth;
    info.bmiHeader.biHeight = -regionHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib != nullptr && bits != nullptr) {
      HGDIOBJ oldBitmap = SelectObject(dc, dib);
      auto* dibPixels = static_cast<uint32_t*>(bits);
      const size_t rowBytes = static_cast<size_t>(regionWidth) * sizeof(uint32_t);
      for (int32_t row = 0; row < regionHeight; ++row) {
        std::memcpy(dibPixels + static_cast<ptrdiff_t>(row) * regionWidth,
                    &canvas.pixels[(region.top + row) * canvas.width + region.left], rowBytes);
      }
      textOut(dc, x - region.left, y - region.top, text, length, colorRefValue);
      // GDI may write the unused top byte; canvas pixels keep it 0.
      for (int32_t row = 0; row < regionHeight; ++row) {
        uint32_t* target = &canvas.pixels[(region.top + row) * canvas.width + region.left];
        const uint32_t* source = dibPixels + static_cast<ptrdiff_t>(row) * regionWidth;
        for (int32_t column = 0; column < regionWidth; ++column) {
          target[column] = source[column] & 0x00FFFFFFu;
        }
      }
      SelectObject(dc, oldBitmap);
    }
    if (dib != nullptr) DeleteObject(dib);
  }
  SelectObject(dc, oldFont);
  DeleteDC(dc);
}

}  // namespace

void renderText(Canvas& canvas, int32_t x, int32_t y, const char* sjisText, int32_t cellHeight,
                uint32_t colorRefValue) {
  if (sjisText == nullptr || sjisText[0] == '\0' || !canvas.attached()) return;
  markTextDrawn(canvas, x, y, sjisText, cellHeight);
  const int length = static_cast<int>(std::strlen(sjisText));
  HFONT font = makeGameFont(cellHeight);
  if (canvas.nativeDc != nullptr) {
    HDC dc = static_cast<HDC>(canvas.nativeDc);
    HGDIOBJ oldFont = SelectObject(dc, font);
    textOut(dc, x, y, sjisText, length, colorRefValue);
    SelectObject(dc, oldFont);
  } else {
    drawThroughTemporaryDib(canvas, x, y, sjisText, length, cellHeight, colorRefValue, font);
  }
  if (font != nullptr) DeleteObject(font);
}
