// The glyph-table backend against the FreeType one it was written from: every
// text the game draws must come out the same on every pixel.
#include "graphics/glyph_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/text.h"
#include "shell/common/about_box.h"
#include "tests/text/text_box_checks.h"

namespace {

struct GameText {
  int32_t cellHeight;
  std::string sjis;
};

std::string creditsText(int32_t credits) {
  char text[32];
  std::snprintf(text, sizeof text, "%d\x96\x87", static_cast<int>(credits));
  return text;
}

std::vector<GameText> gameTexts() {
  std::vector<GameText> texts = {
      {14, "Zelvora"}, {12, kAboutCaption}, {12, kAboutVersion}, {12, kAboutNotice}, {12, "OK"},
      // The panels and marks over the machine (shell/common): the stats
      // panel's title and a prize, the payout and jackpot marks, the
      // how-to-play panel's title, its line with the counter and the banner
      // while paused.
      {12, "STATS"}, {12, "2 LAMPS"}, {16, "+1"}, {16, "+50"}, {16, "JACKPOT"},
      {18, "HOW TO PLAY"}, {12, "\"10\x96\x87\" at the top left"}, {32, "PAUSE"},
  };
  // The credits as the HUD shows them: every digit in every place, a sign.
  for (const int32_t credits :
       {0, 7, 10, 42, 99, 100, 123, 4567, 89012, 999999, -1, -30, 2147483647, -2147483647 - 1}) {
    texts.push_back({16, creditsText(credits)});
  }
  return texts;
}

std::vector<uint32_t> drawn(bool fromTable, const GameText& text, int32_t x, int32_t y,
                            uint32_t colorRef, uint32_t ground) {
  Canvas canvas;
  canvas.attachBuffer(300, 60);
  std::fill(canvas.pixels, canvas.pixels + 300 * 60, ground);
  if (fromTable) {
    renderTextFromTable(kGameGlyphTable, canvas, x, y, text.sjis.c_str(), text.cellHeight,
                        colorRef);
  } else {
    renderText(canvas, x, y, text.sjis.c_str(), text.cellHeight, colorRef);
  }
  return {canvas.pixels, canvas.pixels + 300 * 60};
}

size_t inkCount(const std::vector<uint32_t>& pixels, uint32_t ground) {
  return static_cast<size_t>(
      std::count_if(pixels.begin(), pixels.end(), [&](uint32_t p) { return p != ground; }));
}

TEST(GlyphTable, DrawsEveryGameTextAsFreeTypeDoes) {
  for (const GameText& text : gameTexts()) {
    // At the HUD's places, and cut by the canvas's left, top and right edges.
    for (const auto& [x, y] : {std::pair{5, 10}, {-3, -4}, {280, 50}}) {
      SCOPED_TRACE(text.sjis + " at height " + std::to_string(text.cellHeight) + ", x " +
                   std::to_string(x));
      const auto expected = drawn(false, text, x, y, 0x00FFFFFF, 0x00102030);
      const auto actual = drawn(true, text, x, y, 0x00FFFFFF, 0x00102030);
      if (x == 5) {
        ASSERT_GT(inkCount(expected, 0x00102030), 0u);
      }
      ASSERT_EQ(actual, expected);
    }
  }
}

TEST(GlyphTable, KeepsTheTextColour) {
  const GameText text{12, kAboutNotice};
  EXPECT_EQ(drawn(true, text, 4, 4, 0x00336699, 0), drawn(false, text, 4, 4, 0x00336699, 0));
}

TEST(GlyphTable, DrawsNothingForWhatItLacks) {
  for (const GameText& text :
       {GameText{13, "Zelvora"}, GameText{14, "Q"}, GameText{-14, "Zelvora"}}) {
    EXPECT_EQ(inkCount(drawn(true, text, 5, 5, 0x00FFFFFF, 0), 0), 0u) << text.sjis;
  }
}

CanvasRect drawFromTable(Canvas& canvas, int32_t x, int32_t y, const char* text, int32_t cellHeight,
                         uint32_t colorRef) {
  return renderTextFromTable(kGameGlyphTable, canvas, x, y, text, cellHeight, colorRef);
}

class GlyphTableBox : public testing::TestWithParam<TextBoxCase> {};

TEST_P(GlyphTableBox, ReportsTheBoxOfThePixelsItChanged) {
  expectReportedBoxIsTheChangedBox(drawFromTable, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, GlyphTableBox, testing::ValuesIn(kTextBoxCases), textBoxCaseName);

// The default height is the table's 16-pixel cell, as it is FreeType's.
TEST(GlyphTable, DrawsHeightZeroAsTheSixteenPixelCell) {
  expectHeightZeroDrawsAs(drawFromTable, 16, "10\x96\x87");
}

// A lead byte cut off at the end, or followed by a byte that is no trail
// byte, does not swallow the terminator or the character after it.
TEST(GlyphTable, BadDoubleByteCharactersLeaveTheRestDrawn) {
  const auto plain = drawn(true, {16, "12"}, 5, 5, 0x00FFFFFF, 0);
  EXPECT_EQ(inkCount(drawn(true, {16, "12\x96"}, 5, 5, 0x00FFFFFF, 0), 0), inkCount(plain, 0));
  EXPECT_EQ(inkCount(drawn(true,
                           {16,
                            "\x96\x0A"
                            "12"},
                           5, 5, 0x00FFFFFF, 0),
                     0),
            inkCount(plain, 0));
}

}  // namespace
