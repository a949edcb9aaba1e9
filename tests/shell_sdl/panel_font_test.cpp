// The panels' pixel font: every glyph told apart from every other at 1x, the
// letters a small face blurs together by a wider margin, and the drawn text
// being exactly the glyphs. With ZELVORA_GLYPH_SHEET=FILE.png the test also
// writes a sheet of every glyph at 4x to look at.
#include "shell/common/panel_font.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/png_writer.h"

namespace {

// How many of the 5 x 9 pixels two glyphs differ in.
int32_t differingPixels(char a, char b) {
  const uint8_t* ga = panelGlyph(a);
  const uint8_t* gb = panelGlyph(b);
  int32_t count = 0;
  for (int32_t row = 0; row < kPanelGlyphRows; ++row) {
    count += std::popcount(static_cast<unsigned>(ga[row] ^ gb[row]));
  }
  return count;
}

TEST(PanelFont, EveryPrintableCharacterHasAGlyphInsideItsBox) {
  for (int c = 0x20; c <= 0x7E; ++c) {
    const uint8_t* rows = panelGlyph(static_cast<char>(c));
    ASSERT_NE(rows, nullptr) << c;
    for (int32_t row = 0; row < kPanelGlyphRows; ++row) {
      EXPECT_LT(rows[row], 1u << kPanelGlyphWidth) << char(c) << " row " << row;
    }
  }
  EXPECT_EQ(panelGlyph('\x7F'), nullptr);
  EXPECT_EQ(panelGlyph('\x1F'), nullptr);
  EXPECT_EQ(panelGlyph('\x96'), nullptr);
}

TEST(PanelFont, EveryPairOfGlyphsDiffersInAtLeastTwoPixels) {
  for (int a = 0x21; a <= 0x7E; ++a) {
    for (int b = a + 1; b <= 0x7E; ++b) {
      EXPECT_GE(differingPixels(char(a), char(b)), 2) << char(a) << " and " << char(b);
    }
  }
}

// The pairs a reader takes for one another at 1x in a small face, each told
// apart by at least `least` pixels.
TEST(PanelFont, LettersThatLookAlikeAreFarApart) {
  struct Pair {
    char a, b;
    int32_t least;
  };
  const Pair pairs[] = {
      {'M', 'H', 4}, {'m', 'n', 4}, {'Q', '0', 4}, {'O', '0', 3}, {'Q', 'O', 3}, {'e', 'c', 4},
      {'e', 'o', 3}, {'e', 'a', 3}, {'l', '1', 4}, {'l', 'I', 4}, {'I', '1', 4}, {'i', 'l', 3},
      {'B', '8', 3}, {'S', '5', 3}, {'Z', '2', 3}, {'D', 'O', 3}, {'N', 'H', 3}, {'u', 'v', 3},
      {'h', 'n', 2}, {'b', 'h', 3}, {'g', 'q', 3}, {'g', 'y', 3}, {'p', 'q', 4}, {'r', 'n', 3},
      {'w', 'v', 3}, {'6', 'b', 3}, {'9', 'g', 4}, {'.', ',', 2}, {':', ';', 2},
      {'\'', '`', 3}, {'C', 'G', 3}, {'P', 'R', 3}, {'U', 'V', 3}, {'|', 'l', 4},
  };
  for (const Pair& p : pairs) {
    EXPECT_GE(differingPixels(p.a, p.b), p.least) << p.a << " and " << p.b;
  }
}

// Drawn text is the glyphs, each font pixel a zoom x zoom block, one cell
// after another; nothing else is touched.
TEST(PanelFont, DrawnTextIsItsGlyphsBlockForBlock) {
  for (int32_t zoom : {1, 2, 4}) {
    SCOPED_TRACE(zoom);
    Canvas c;
    c.attachBuffer(40 * zoom, 14 * zoom);
    c.clearBlack();
    const int32_t end = drawPanelText(c, 1, 1, "M mQ0", 0x00FFEEDD, zoom);
    EXPECT_EQ(end, 1 + 5 * kPanelAdvance * zoom);
    const char* text = "M mQ0";
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = 0; x < c.width; ++x) {
        bool ink = false;
        const int32_t cell = (x - 1) / (kPanelAdvance * zoom);
        const int32_t col = ((x - 1) % (kPanelAdvance * zoom)) / zoom;
        const int32_t row = (y - 1) / zoom - kPanelGlyphTop;
        if (x >= 1 && y >= 1 && cell < 5 && col < kPanelGlyphWidth && row >= 0 &&
            row < kPanelGlyphRows) {
          ink = ((panelGlyph(text[cell])[row] >> (kPanelGlyphWidth - 1 - col)) & 1) != 0;
        }
        ASSERT_EQ(c.pixelAt(x, y), ink ? 0x00FFEEDDu : 0u) << x << ", " << y;
      }
    }
  }
}

TEST(PanelFont, SheetOfEveryGlyph) {
  const char* path = std::getenv("ZELVORA_GLYPH_SHEET");
  if (path == nullptr) GTEST_SKIP() << "set ZELVORA_GLYPH_SHEET=FILE.png to write the sheet";
  constexpr int32_t kZoom = 4;
  Canvas c;
  c.attachBuffer(32 * kPanelAdvance * kZoom + 8, 4 * kPanelCellHeight * kZoom + 8);
  c.setPen(1, 16, 20, 56);
  c.setBrush(16, 20, 56);
  c.drawRect(0, 0, c.width, c.height);
  for (int line = 0; line < 3; ++line) {
    std::string text;
    for (int ch = 0x20 + line * 32; ch < 0x20 + (line + 1) * 32 && ch <= 0x7E; ++ch) {
      text += char(ch);
    }
    drawPanelText(c, 4, 4 + line * kPanelCellHeight * kZoom, text.c_str(), 0x00FFFFFF, kZoom);
  }
  drawPanelText(c, 4, 4 + 3 * kPanelCellHeight * kZoom, "M mute  Ctrl+Q  Zelvora 0O", 0x00FFDC40,
                kZoom);
  ASSERT_TRUE(writePng(path, c.pixels, c.width, c.height));
}

}  // namespace
