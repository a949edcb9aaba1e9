// The GDI backend on a canvas with no device context of its own (as in
// zelvora-replay.exe): the text is drawn through a temporary DIB section.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/text.h"

namespace {

struct GdiText : testing::Test {
  Canvas canvas;
  void SetUp() override {
    canvas.attachBuffer(160, 60);
    canvas.clearBlack();
  }
  std::vector<uint32_t> snapshot() const {
    return {canvas.pixels, canvas.pixels + canvas.width * canvas.height};
  }
};

TEST_F(GdiText, CaptionInkLiesInItsCellInTheTextColour) {
  // A coloured background: only the glyph pixels may change.
  for (int32_t i = 0; i < canvas.width * canvas.height; ++i) canvas.pixels[i] = 0x00102030;
  const std::vector<uint32_t> before = snapshot();
  renderText(canvas, 5, 10, "Zelvora", 14, 0x0000FFFF);  // COLORREF yellow
  int32_t count = 0;
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (int32_t y = 0; y < canvas.height; ++y) {
    for (int32_t x = 0; x < canvas.width; ++x) {
      const uint32_t pixel = canvas.pixelAt(x, y);
      if (pixel == before[static_cast<size_t>(y * canvas.width + x)]) continue;
      ++count;
      EXPECT_EQ(pixel, 0x00FFFF00u) << "at " << x << "," << y;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  ASSERT_GT(count, 0);
  EXPECT_GE(left, 5);
  EXPECT_LE(left, 5 + 3);
  EXPECT_GE(top, 10);
  EXPECT_LE(top, 10 + 5);
  EXPECT_LT(bottom, 10 + 14);
  EXPECT_GT(right - left, 7 * 4);
}

TEST_F(GdiText, EmptyTextChangesNothing) {
  canvas.clearWhite();
  const std::vector<uint32_t> before = snapshot();
  renderText(canvas, 5, 10, "", 14, 0x000000FF);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(GdiText, TextAtTheEdgesIsClipped) {
  const std::vector<uint32_t> before = snapshot();
  renderText(canvas, -5, -5, "Zelvora\x96\x87", 16, 0x00FFFFFF);
  renderText(canvas, 150, 50, "Zelvora\x96\x87", 16, 0x00FFFFFF);
  renderText(canvas, 5000, 5000, "Zelvora", 16, 0x00FFFFFF);
  EXPECT_NE(snapshot(), before);
}

// The Win32 shell's arrangement: the canvas pixels are a DIB section held by
// a memory DC. Drawing through that DC gives the same pixels as drawing
// through a temporary one.
TEST_F(GdiText, DrawingThroughTheCanvasDcMatchesTheTemporaryDc) {
  const char* text = "Zelvora 10\x96\x87";
  renderText(canvas, -3, 7, text, 15, 0x000080FF);
  const std::vector<uint32_t> expected = snapshot();

  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = canvas.width;
  info.bmiHeader.biHeight = -canvas.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, dib);
  Canvas shellCanvas;
  shellCanvas.attachExternal(static_cast<uint32_t*>(bits), canvas.width, canvas.height, dc);
  shellCanvas.clearBlack();
  renderText(shellCanvas, -3, 7, text, 15, 0x000080FF);
  const std::vector<uint32_t> drawn(shellCanvas.pixels,
                                    shellCanvas.pixels + canvas.width * canvas.height);
  SelectObject(dc, oldBitmap);
  DeleteObject(dib);
  DeleteDC(dc);
  EXPECT_EQ(drawn, expected);
  EXPECT_NE(drawn, std::vector<uint32_t>(drawn.size(), 0));
}

}  // namespace
