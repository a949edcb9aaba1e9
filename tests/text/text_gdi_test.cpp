// The GDI backend on a canvas with no device context of its own (as in
// zelvora-replay.exe), where the text is drawn through a temporary DIB
// section, and on one whose pixels a memory DC holds (as in the Win32 program).
#include "graphics/text_gdi.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/gdi_dib.h"
#include "graphics/text.h"
#include "tests/text/text_box_checks.h"

namespace {

// UTF-8 of text in the code page `codePage`, for messages.
std::string utf8(const std::string& text, UINT codePage) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(static_cast<size_t>(MultiByteToWideChar(codePage, 0, text.data(),
                                                      static_cast<int>(text.size()), wide.data(),
                                                      static_cast<int>(wide.size()))));
  std::string out(wide.size() * 3, '\0');
  out.resize(static_cast<size_t>(
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                          static_cast<int>(out.size()), nullptr, nullptr)));
  return out;
}

// The face GDI selects for the game's font (GetTextFaceA: the requested name
// when it or a replacement of it matched, else the fallback's), and the full
// name of the font file behind it.
struct SelectedFace {
  std::string face;
  std::string fullName;
};

SelectedFace selectedGameFace() {
  SelectedFace selected;
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = createGameFont(14);
  HGDIOBJ oldFont = SelectObject(dc, font);
  char face[LF_FACESIZE] = {};
  if (GetTextFaceA(dc, LF_FACESIZE, face) > 0) selected.face = face;
  std::vector<char> metrics(GetOutlineTextMetricsA(dc, 0, nullptr));
  if (metrics.size() >= sizeof(OUTLINETEXTMETRICA)) {
    auto* outline = reinterpret_cast<OUTLINETEXTMETRICA*>(metrics.data());
    if (GetOutlineTextMetricsA(dc, static_cast<UINT>(metrics.size()), outline) > 0) {
      // The name's place is given as an offset from the start of the metrics.
      const auto offset = reinterpret_cast<uintptr_t>(outline->otmpFullName);
      if (offset < metrics.size()) {
        selected.fullName.assign(metrics.data() + offset,
                                 strnlen(metrics.data() + offset, metrics.size() - offset));
      }
    }
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);
  DeleteDC(dc);
  return selected;
}

// Every pixel these tests expect comes from the game's face drawn with IPA
// Gothic, the face the Wine prefix maps "ＭＳ ゴシック" to: another face
// (the first Shift-JIS face installed, when the ANSI code page is not 932
// and the name means nothing) draws other, perhaps anti-aliased, pixels.
void expectTheGameFace() {
  const SelectedFace selected = selectedGameFace();
  const UINT codePage = GetACP();
  ASSERT_TRUE(selected.face == kGdiGameFace)
      << "GDI selected the face \"" << utf8(selected.face, CP_ACP) << "\" ("
      << utf8(selected.fullName, CP_ACP) << ") for \"" << utf8(kGdiGameFace, 932)
      << "\" in the ANSI code page " << codePage
      << "; the tests need code page 932 and the prefix's face replacements "
         "(tools/ci/wine_prefix.sh)";
  ASSERT_TRUE(selected.fullName.starts_with("IPAGothic"))
      << "GDI drew \"" << utf8(kGdiGameFace, 932) << "\" with \"" << utf8(selected.fullName, CP_ACP)
      << "\", not IPAGothic (tools/ci/wine_prefix.sh replaces the face with it)";
}

struct GdiText : testing::Test {
  Canvas canvas;
  void SetUp() override {
    expectTheGameFace();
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
  void* bits = nullptr;
  HBITMAP dib = createTopDownDib(dc, canvas.width, canvas.height, bits);
  ASSERT_NE(dib, nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, dib);
  Canvas shellCanvas;
  shellCanvas.attachExternal(static_cast<uint32_t*>(bits), canvas.width, canvas.height);
  setTextDc(shellCanvas, dc);
  shellCanvas.clearBlack();
  renderText(shellCanvas, -3, 7, text, 15, 0x000080FF);
  const std::vector<uint32_t> drawn(shellCanvas.pixels,
                                    shellCanvas.pixels + canvas.width * canvas.height);
  setTextDc(shellCanvas, nullptr);
  SelectObject(dc, oldBitmap);
  DeleteObject(dib);
  DeleteDC(dc);
  EXPECT_EQ(drawn, expected);
  EXPECT_NE(drawn, std::vector<uint32_t>(drawn.size(), 0));
}

// A canvas whose pixels are a DIB section selected into a memory DC that the
// backend was told of, as the Win32 surface arranges it.
class DcCanvas {
 public:
  DcCanvas(int32_t width, int32_t height) {
    dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    dib = createTopDownDib(dc, width, height, bits);
    oldBitmap = SelectObject(dc, dib);
    canvas.attachExternal(static_cast<uint32_t*>(bits), width, height);
    setTextDc(canvas, dc);
  }
  ~DcCanvas() {
    setTextDc(canvas, nullptr);
    SelectObject(dc, oldBitmap);
    DeleteObject(dib);
    DeleteDC(dc);
  }
  DcCanvas(const DcCanvas&) = delete;
  DcCanvas& operator=(const DcCanvas&) = delete;

  Canvas canvas;

 private:
  HDC dc = nullptr;
  HBITMAP dib = nullptr;
  HGDIOBJ oldBitmap = nullptr;
};

class GdiTextBox : public testing::TestWithParam<TextBoxCase> {};

TEST_P(GdiTextBox, ReportsTheBoxOfThePixelsItChanged) {
  expectReportedBoxIsTheChangedBox(renderText, GetParam());
}

TEST_P(GdiTextBox, ReportsTheBoxOfThePixelsItChangedThroughTheCanvasDc) {
  const TextBoxCase& c = GetParam();
  DcCanvas surface(160, 60);
  Canvas& canvas = surface.canvas;
  std::fill(canvas.pixels, canvas.pixels + 160 * 60, 0x00102030u);
  const std::vector<uint32_t> before(canvas.pixels, canvas.pixels + 160 * 60);
  const CanvasRect reported = renderText(canvas, c.x, c.y, c.text, c.cellHeight, 0x00FFFFFFu);
  EXPECT_EQ(reported, changedBox(canvas, before));
}

TEST_P(GdiTextBox, ClearBlackAfterDrawTextLeavesBlack) {
  expectClearBlackAfterDrawTextLeavesBlack(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, GdiTextBox, testing::ValuesIn(kTextBoxCases), textBoxCaseName);

TEST(GdiDefaultHeight, DrawsAsASixteenPixelCell) {
  expectHeightZeroDrawsAs(renderText, 16, "Zelvora 10\x96\x87");
}

// A canvas attached to memory of its own after its DC was given no longer
// draws through that DC.
TEST(GdiTextDc, ServesOnlyThePixelsItHolds) {
  DcCanvas surface(160, 60);
  Canvas& canvas = surface.canvas;
  canvas.attachBuffer(160, 60);
  canvas.clearBlack();
  const std::vector<uint32_t> before(canvas.pixels, canvas.pixels + 160 * 60);
  const CanvasRect inked = renderText(canvas, 5, 10, "Zelvora", 14, 0x00FFFFFFu);
  EXPECT_LT(inked.left, inked.right);
  EXPECT_EQ(changedBox(canvas, before), inked);
}

}  // namespace
