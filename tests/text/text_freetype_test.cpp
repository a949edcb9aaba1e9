/*
 * Tests renderText by its effect on the pixels of a small canvas. The usual path is to copy the
 * pixels, draw, and then scan for those that differ from the copy, which gives the ink's extent,
 * its amount and whether it has one colour. Tests that draw more than once call clearBlack in
 * between, which relies on the fixture marking each reported box as drawn. The last suites run the
 * shared text box cases against this backend.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/text.h"
#include "tests/text/text_box_checks.h"

namespace {

constexpr uint32_t kWhiteRef = 0x00FFFFFF;
constexpr uint32_t kBlack = 0;

// The box of the pixels that differ from `before`, and whether every one of
// them is `ink`.
struct InkBox {
  // The edges start inside out, so the first changed pixel sets all four. When nothing changed
  // they keep these values and mean nothing; count tells the two apart, and allInk is then true
  // without having tested a pixel.
  int32_t left = INT32_MAX;
  int32_t top = INT32_MAX;
  int32_t right = INT32_MIN;  // inclusive
  int32_t bottom = INT32_MIN;
  int32_t count = 0;
  bool allInk = true;
};

InkBox inkBox(const Canvas& canvas, const std::vector<uint32_t>& before, uint32_t ink) {
  InkBox box;
  for (int32_t y = 0; y < canvas.height; ++y) {
    for (int32_t x = 0; x < canvas.width; ++x) {
      const uint32_t pixel = canvas.pixelAt(x, y);
      // Ink that happens to equal the ground is not seen as a change, so a test needs a ground
      // that differs from its text colour.
      if (pixel == before[static_cast<size_t>(y * canvas.width + x)]) continue;
      ++box.count;
      box.allInk = box.allInk && pixel == ink;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// Copies the pixels row after row without padding, so pixel (x, y) is at index y * width + x, as
// inkBox expects.
std::vector<uint32_t> snapshot(const Canvas& canvas) {
  return {canvas.pixels, canvas.pixels + canvas.width * canvas.height};
}

// Draws through renderText and marks what it reports, as Canvas::drawText
// does, so that clearBlack clears it.
struct TextCanvas : testing::Test {
  Canvas canvas;
  void SetUp() override {
    canvas.attachBuffer(160, 60);
    canvas.clearBlack();
  }
  void draw(int32_t x, int32_t y, const char* text, int32_t cellHeight, uint32_t colorRef) {
    const CanvasRect inked = renderText(canvas, x, y, text, cellHeight, colorRef);
    // The right and bottom edges passed on here are exclusive, unlike those of InkBox.
    canvas.markDrawn(inked.left, inked.top, inked.right, inked.bottom);
  }
};

TEST_F(TextCanvas, GameCaptionInkLiesInItsCell) {
  const std::vector<uint32_t> before = snapshot(canvas);
  draw(5, 10, "Zelvora", 14, kWhiteRef);
  const InkBox box = inkBox(canvas, before, 0x00FFFFFF);
  ASSERT_GT(box.count, 0);
  EXPECT_TRUE(box.allInk);
  EXPECT_GE(box.left, 5);
  EXPECT_LE(box.left, 5 + 3);
  EXPECT_GE(box.top, 10);
  EXPECT_LE(box.top, 10 + 5);
  // The bottom edge is inclusive, so the last row allowed is 23 for a 14-pixel cell starting at
  // row 10.
  EXPECT_LT(box.bottom, 10 + 14);
  // Seven characters, each advancing the pen: wider than a few glyphs.
  EXPECT_GT(box.right - box.left, 7 * 4);
  // On average a character may advance by no more than the cell height: 5 + 7 * 14 puts the limit
  // at column 103.
  EXPECT_LT(box.right, 5 + 7 * 14);
}

struct CellCase {
  const char* text;
  int32_t cellHeight;
};

// TextCanvas already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TextCell : public TextCanvas, public testing::WithParamInterface<CellCase> {};

// Descenders, the kanji and the katakana all stay inside the cell rows.
TEST_P(TextCell, InkStaysWithinTheCellRows) {
  const std::vector<uint32_t> before = snapshot(canvas);
  draw(4, 20, GetParam().text, GetParam().cellHeight, kWhiteRef);
  const InkBox box = inkBox(canvas, before, 0x00FFFFFF);
  ASSERT_GT(box.count, 0);
  EXPECT_GE(box.top, 20);
  EXPECT_LT(box.bottom, 20 + GetParam().cellHeight);
  EXPECT_GE(box.left, 4);
}

// The tallest case, 30 pixels from row 20, ends at row 49 and so fits the 60 rows; a cell cut by
// the canvas edge could hide ink below it.
INSTANTIATE_TEST_SUITE_P(Table, TextCell,
                         testing::Values(CellCase{"Zelvora", 14}, CellCase{"gjpqy", 14},
                                         CellCase{"10\x96\x87", 16}, CellCase{"gjpqy", 30},
                                         CellCase{"\xCA\xDE\xB0\xBC\xDE\xAE\xDD", 15},
                                         CellCase{"Zelvora", 8}));

TEST_F(TextCanvas, EmptyTextChangesNothing) {
  // Red on white would show up if anything were drawn.
  canvas.clearWhite();
  const std::vector<uint32_t> before = snapshot(canvas);
  draw(5, 10, "", 14, 0x000000FF);
  EXPECT_EQ(snapshot(canvas), before);
}

TEST_F(TextCanvas, BackgroundStaysWhereThereIsNoInk) {
  for (int32_t i = 0; i < canvas.width * canvas.height; ++i) {
    // Gives neighbouring pixels different values, so a filled background or a misplaced copy is
    // noticed. The unsigned product wraps, and the mask keeps the top byte zero: pixel 1 becomes
    // 0x003779B1.
    canvas.pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0x00FFFFFF;
  }
  const std::vector<uint32_t> before = snapshot(canvas);
  draw(3, 3, "Zelvora 10\x96\x87", 15, kWhiteRef);
  int32_t inked = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    if (canvas.pixels[i] == before[i]) continue;
    // A changed pixel must be pure white, so an edge blended with the ground would fail.
    EXPECT_EQ(canvas.pixels[i], 0x00FFFFFFu) << "pixel " << i;
    ++inked;
  }
  EXPECT_GT(inked, 0);
}

TEST_F(TextCanvas, KanjiIsDrawnAfterTheDigits) {
  const std::vector<uint32_t> before = snapshot(canvas);
  draw(5, 10, "10", 16, kWhiteRef);
  const InkBox digits = inkBox(canvas, before, 0x00FFFFFF);
  // Brings the canvas back to the black of the first snapshot, so the second box measures only the
  // second drawing.
  canvas.clearBlack();
  draw(5, 10, "10\x96\x87", 16, kWhiteRef);
  const InkBox credits = inkBox(canvas, before, 0x00FFFFFF);
  ASSERT_GT(digits.count, 0);
  // A full-width kanji: well past the digits and with much more ink.
  EXPECT_GT(credits.right, digits.right + 8);
  EXPECT_GT(credits.count, digits.count + 20);
}

// The text colour has red in its low byte while the pixel has blue there, so 0x00332211 must
// arrive as 0x00112233. White and pure green read the same both ways and cannot reveal a missing
// swap.
struct ColourCase {
  uint32_t colorRef;
  uint32_t pixel;
};

class TextColour : public TextCanvas, public testing::WithParamInterface<ColourCase> {};

TEST_P(TextColour, InkIsTheTextColourAsAPixel) {
  const std::vector<uint32_t> before = snapshot(canvas);
  draw(2, 2, "Zelvora", 15, GetParam().colorRef);
  const InkBox box = inkBox(canvas, before, GetParam().pixel);
  ASSERT_GT(box.count, 0);
  EXPECT_TRUE(box.allInk);
}

INSTANTIATE_TEST_SUITE_P(Table, TextColour,
                         testing::Values(ColourCase{0x000000FF, 0x00FF0000},  // red
                                         ColourCase{0x0000FF00, 0x0000FF00},  // green
                                         ColourCase{0x00FF0000, 0x000000FF},  // blue
                                         ColourCase{0x00332211, 0x00112233},
                                         ColourCase{0x00FFFFFF, 0x00FFFFFF}));

// Black ink on black would show nothing; on white it must show.
TEST_F(TextCanvas, BlackTextOnWhiteShows) {
  // Must come before the snapshot, or the whole cleared ground would count as changed.
  canvas.clearWhite();
  const std::vector<uint32_t> before = snapshot(canvas);
  draw(2, 2, "Zelvora", 15, 0);
  const InkBox box = inkBox(canvas, before, kBlack);
  EXPECT_GT(box.count, 0);
  EXPECT_TRUE(box.allInk);
}

// Text drawn partly off the canvas is the same ink as drawn inside, shifted,
// with nothing wrapped onto another row or the far edge.
struct ClipCase {
  const char* label;
  int32_t x;
  int32_t y;
};

class TextClip : public TextCanvas, public testing::WithParamInterface<ClipCase> {};

TEST_P(TextClip, ClippedInkMatchesTheShiftedText) {
  const int32_t x0 = 40;
  const int32_t y0 = 20;
  const char* text = "Zelvora\x96\x87";
  // The reference drawing has to lie wholly inside the canvas, since ink cut off here would be
  // missing from what the shifted drawing is compared with.
  draw(x0, y0, text, 16, kWhiteRef);
  const std::vector<uint32_t> inside = snapshot(canvas);
  canvas.clearBlack();
  draw(GetParam().x, GetParam().y, text, 16, kWhiteRef);
  const int32_t dx = GetParam().x - x0;
  const int32_t dy = GetParam().y - y0;
  for (int32_t y = 0; y < canvas.height; ++y) {
    for (int32_t x = 0; x < canvas.width; ++x) {
      const int32_t sx = x - dx;
      const int32_t sy = y - dy;
      // Each pixel is traced back to its place in the reference. For LeftEdge dx is -45, so column
      // 0 must match column 45; for Outside dx is 3960, every source column is negative and the
      // whole canvas must be black.
      const bool inSource = sx >= 0 && sx < canvas.width && sy >= 0 && sy < canvas.height;
      const uint32_t expected =
          inSource ? inside[static_cast<size_t>(sy * canvas.width + sx)] : kBlack;
      // Stops at the first mismatch, as one misplaced glyph would otherwise report a failure for
      // many pixels.
      ASSERT_EQ(canvas.pixelAt(x, y), expected) << "at " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TextClip,
                         testing::Values(ClipCase{"LeftEdge", -5, 20}, ClipCase{"FarLeft", -30, 20},
                                         ClipCase{"RightEdge", 130, 20},
                                         ClipCase{"TopEdge", 40, -6},
                                         ClipCase{"BottomEdge", 40, 52}, ClipCase{"Corner", -7, -7},
                                         ClipCase{"Outside", 4000, 20},
                                         ClipCase{"FarOutside", -4000, -4000}),
                         [](const testing::TestParamInfo<ClipCase>& testParam) {
                           // The label becomes part of the test name, so it must be unique in the
                           // table and hold only letters, digits or underscores.
                           return std::string(testParam.param.label);
                         });

// Glyphs are cached per size: a size drawn between two draws of another
// must not leak into it.
TEST_F(TextCanvas, SizesDoNotShareGlyphs) {
  const std::vector<uint32_t> blank = snapshot(canvas);
  draw(5, 5, "10\x96\x87", 14, kWhiteRef);
  const std::vector<uint32_t> first = snapshot(canvas);
  const InkBox small = inkBox(canvas, blank, 0x00FFFFFF);
  canvas.clearBlack();
  draw(5, 5, "10\x96\x87", 28, kWhiteRef);
  const InkBox large = inkBox(canvas, blank, 0x00FFFFFF);
  canvas.clearBlack();
  draw(5, 5, "10\x96\x87", 14, kWhiteRef);
  // Repeating the 14-pixel text after the 28-pixel one must give the first result on every pixel,
  // not just the same extent.
  EXPECT_EQ(snapshot(canvas), first);
  EXPECT_GT(large.bottom - large.top, small.bottom - small.top + 8);
  EXPECT_GT(large.right - large.left, small.right - small.left + 12);
}

// Bytes that do not decode still draw the rest and never crash.
TEST_F(TextCanvas, MalformedTextDrawsTheValidPart) {
  const std::vector<uint32_t> before = snapshot(canvas);
  // In both strings the terminating NUL directly follows a lead byte, so taking it for the trail
  // byte would lead to reading past the end.
  draw(5, 10, "\x81", 14, kWhiteRef);
  draw(5, 30, "ab\x96", 14, kWhiteRef);
  const InkBox box = inkBox(canvas, before, 0x00FFFFFF);
  EXPECT_GT(box.count, 0);
}

}  // namespace

namespace {

class FreetypeTextBox : public testing::TestWithParam<TextBoxCase> {};

TEST_P(FreetypeTextBox, ReportsTheBoxOfThePixelsItChanged) {
  // Calls renderText directly, so the box compared is the one it returns, before any marking.
  expectReportedBoxIsTheChangedBox(renderText, GetParam());
}

TEST_P(FreetypeTextBox, ClearBlackAfterDrawTextLeavesBlack) {
  // Goes through Canvas::drawText instead, which also covers the marking that clearBlack depends
  // on.
  expectClearBlackAfterDrawTextLeavesBlack(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, FreetypeTextBox, testing::ValuesIn(kTextBoxCases), textBoxCaseName);

// GDI draws a height of 0 as a 16-pixel cell (tests/gdi_probe/text_size_probe.cpp).
TEST(FreetypeDefaultHeight, DrawsAsASixteenPixelCell) {
  // Compares both the returned boxes and the pixels of a draw at height 0 with one at height 16.
  expectHeightZeroDrawsAs(renderText, 16, "Zelvora 10\x96\x87");
}

}  // namespace
