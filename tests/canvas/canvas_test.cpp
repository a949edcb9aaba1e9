// The Canvas's arithmetic, styles, clears and clipping.
#include "graphics/canvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Checks Canvas directly, without measured fixtures: its defaults and stored styles, colour
// conversion, clears, buffer attachment, grid and hit-test arithmetic, and clipping. The pure
// calculations run as parameterised tests over tables of inputs and results, while the drawing
// tests attach a small buffer, clear it to a known colour and read pixels back. The clipping tests
// share a fixture that places the canvas's pixels between guard words in one block of memory, so a
// write before or after the buffer shows up as a changed guard.
TEST(CanvasConstruction, StartsWithTheGameDefaults) {
  const Canvas canvas;
  EXPECT_FALSE(canvas.attached());
  EXPECT_EQ(canvas.width, 1200);
  EXPECT_EQ(canvas.height, 800);
  EXPECT_EQ(canvas.fontHeight, 15);
  // The outer parentheses are needed: the preprocessor would otherwise split the macro's arguments
  // at the commas inside the braces.
  EXPECT_EQ((std::vector{canvas.textRed, canvas.textGreen, canvas.textBlue}),
            (std::vector{255, 0, 0}));
  EXPECT_EQ((std::vector{canvas.penWidth, canvas.penRed, canvas.penGreen, canvas.penBlue}),
            (std::vector{1, 255, 0, 0}));
  EXPECT_EQ((std::vector{canvas.brushRed, canvas.brushGreen, canvas.brushBlue}),
            (std::vector{255, 0, 0}));
}

TEST(CanvasConstruction, DefaultShapeIsRedOutlineAndFill) {
  Canvas canvas;
  canvas.attachBuffer(8, 8);
  canvas.clearBlack();
  // The far edges are exclusive, so this covers 1 to 5 in both directions and leaves (6, 6) black.
  canvas.drawRect(1, 1, 6, 6);
  EXPECT_EQ(canvas.pixelAt(1, 1), 0xFF0000u);  // outline
  EXPECT_EQ(canvas.pixelAt(3, 3), 0xFF0000u);  // fill
  EXPECT_EQ(canvas.pixelAt(6, 6), 0x000000u);  // right/bottom excluded
}

// Out-of-range components such as 300 and -1 must come back unchanged from the fields; cutting
// them to eight bits is the job of colorRef, tested below.
TEST(CanvasStyles, SettersStoreComponentsAsGiven) {
  Canvas canvas;
  canvas.setPen(3, 300, -1, 256);
  canvas.setBrush(1, 2, 3);
  canvas.setTextStyle(20, 4, 5, 6);
  EXPECT_EQ((std::vector{canvas.penWidth, canvas.penRed, canvas.penGreen, canvas.penBlue}),
            (std::vector{3, 300, -1, 256}));
  EXPECT_EQ((std::vector{canvas.brushRed, canvas.brushGreen, canvas.brushBlue}),
            (std::vector{1, 2, 3}));
  EXPECT_EQ((std::vector{canvas.fontHeight, canvas.textRed, canvas.textGreen, canvas.textBlue}),
            (std::vector{20, 4, 5, 6}));
}

// The expected value has red in the lowest byte and blue in the third, the reverse of the 0xRRGGBB
// pixels that pixelAt returns.
struct ColourCase {
  int32_t red, green, blue;
  uint32_t colorRef;
};

class ColourRule : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourRule, KeepsTheLowEightBitsOfEachComponent) {
  const ColourCase& c = GetParam();
  EXPECT_EQ(Canvas::colorRef(c.red, c.green, c.blue), c.colorRef);
}

// Components wrap and are not clamped: 300 is 0x12C and keeps 0x2C, 256 keeps 0, and -1 keeps
// 0xFF. In the last case INT_MIN gives 0 while INT_MAX and 511 both give 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Components, ColourRule,
    testing::Values(ColourCase{255, 0, 0, 0x0000FF}, ColourCase{0, 255, 0, 0x00FF00},
                    ColourCase{0, 0, 255, 0xFF0000}, ColourCase{256, 0, 0, 0x000000},
                    ColourCase{300, 0, 0, 0x00002C}, ColourCase{-1, 0, 0, 0x0000FF},
                    ColourCase{0, 300, -1, 0xFF2C00}, ColourCase{INT_MIN, INT_MAX, 511, 0xFFFF00}));

TEST(ColourRule, PixelSwapsRedAndBlue) {
  EXPECT_EQ(Canvas::pixelFromColorRef(0x00336699u), 0x00996633u);
  EXPECT_EQ(Canvas::pixelFromColorRef(Canvas::colorRef(255, 255, 0)), 0x00FFFF00u);
}

// The sides differ, so mixing up width and height would leave some pixels unset. Clearing to white
// first makes the later black a visible change.
TEST(CanvasClear, BlackAndWholeWhiteOverTheBuffer) {
  Canvas canvas;
  canvas.attachBuffer(5, 3);
  canvas.clearWhite();
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(canvas.pixelAt(x, y), 0xFFFFFFu);
  canvas.clearBlack();
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(canvas.pixelAt(x, y), 0x000000u);
}

TEST(CanvasAttach, ExternalMemoryIsDrawnIntoAndReattachReplacesIt) {
  // Twelve pixels plus one spare word at each end; the canvas gets the address of the second word.
  std::vector<uint32_t> memory(4 * 3 + 2, 0x123456);
  Canvas canvas;
  canvas.attachExternal(memory.data() + 1, 4, 3);
  canvas.clearWhite();
  EXPECT_EQ(memory.front(), 0x123456u);  // nothing before the buffer
  EXPECT_EQ(memory.back(), 0x123456u);   // nothing after it
  EXPECT_EQ(memory[1], 0xFFFFFFu);
  canvas.attachBuffer(2, 2);
  canvas.clearBlack();
  // The black clear went to the new 2 x 2 buffer, so the caller's memory still shows the white
  // from before.
  EXPECT_EQ(memory[1], 0xFFFFFFu);
  EXPECT_EQ(canvas.width, 2);
  EXPECT_EQ(canvas.height, 2);
}

// An unattached canvas still reports 1200 x 800, so its size alone does not tell a drawing call
// whether there is memory to write to.
TEST(CanvasAttach, DrawingWithoutABufferDoesNothing) {
  Canvas canvas;
  canvas.clearBlack();
  canvas.drawRect(0, 0, 10, 10);
  canvas.drawEllipse(0, 0, 10, 10);
  canvas.drawLine(0, 0, 10, 10);
  canvas.drawGrid(0, 0, 10, 10, 2, 2);
  canvas.drawText(0, 0, "x");
  EXPECT_FALSE(canvas.attached());
}

// Both an empty string and a null pointer are accepted as "no text".
TEST(CanvasText, EmptyStringLeavesTheBufferAlone) {
  Canvas canvas;
  canvas.attachBuffer(4, 4);
  canvas.clearWhite();
  canvas.drawText(0, 0, "");
  canvas.drawText(0, 0, nullptr);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(canvas.pixelAt(x, y), 0xFFFFFFu);
}

struct PointCase {
  int32_t x, y, inside;
};

class PointInRect : public testing::TestWithParam<PointCase> {};

// Unlike drawRect, which leaves out its right and bottom edges, the hit test counts them as
// inside: 20 is in, 21 is out.
TEST_P(PointInRect, IncludesAllFourEdges) {
  const PointCase& c = GetParam();
  EXPECT_EQ(Canvas::pointInRect(10, 10, 20, 20, c.x, c.y), c.inside);
}

INSTANTIATE_TEST_SUITE_P(Edges, PointInRect,
                         testing::Values(PointCase{20, 20, 1}, PointCase{10, 10, 1},
                                         PointCase{15, 15, 1}, PointCase{21, 15, 0},
                                         PointCase{9, 15, 0}, PointCase{15, 9, 0},
                                         PointCase{15, 21, 0}, PointCase{10, 20, 1}));

// In the expected cell the first number is the band along x and the second the band along y,
// although the inputs give rows before columns.
struct CellAtCase {
  int32_t left, top, right, bottom, rows, columns, x, y;
  GridCell cell;
};

class GridCellAt : public testing::TestWithParam<CellAtCase> {};

TEST_P(GridCellAt, FindsTheBandsHoldingThePoint) {
  const CellAtCase& c = GetParam();
  EXPECT_EQ(Canvas::gridCellAt(c.left, c.top, c.right, c.bottom, c.rows, c.columns, c.x, c.y),
            c.cell);
}

// The step is the whole-number quotient: 90 / 3 = 30 across and 60 / 3 = 20 down. A band leaves
// out its starting edge and includes its far one, so x 30 is in band 1, x 31 in band 2, and x 0 in
// none, which gives 0. With 10 / 3 = 3 a fourth band runs from 9 to 12, so 12 gives 4 and 13 gives
// 0. The last case spans 4294967295, more than 32-bit signed arithmetic can hold.
INSTANTIATE_TEST_SUITE_P(
    Bands, GridCellAt,
    testing::Values(CellAtCase{0, 0, 90, 60, 3, 3, 30, 20, {1, 1}},
                    CellAtCase{0, 0, 90, 60, 3, 3, 31, 21, {2, 2}},
                    CellAtCase{0, 0, 90, 60, 3, 3, 0, 0, {0, 0}},
                    CellAtCase{0, 0, 90, 60, 3, 3, 90, 60, {3, 3}},
                    CellAtCase{0, 0, 90, 60, 3, 3, 91, 61, {0, 0}},
                    CellAtCase{0, 0, 90, 60, 3, 3, 1, 59, {1, 3}},
                    CellAtCase{0, 0, 90, 60, 3, 3, -5, 30, {0, 2}},
                    // Step 3: bands start at 0, 3, 6 and 9, the last reaching past 10.
                    CellAtCase{0, 0, 10, 10, 3, 3, 11, 11, {4, 4}},
                    CellAtCase{0, 0, 10, 10, 3, 3, 12, 13, {4, 0}},
                    CellAtCase{0, 0, 10, 10, 3, 3, 3, 4, {1, 2}},
                    // Counts that give no whole step, or none at all.
                    CellAtCase{0, 0, 2, 2, 3, 3, 1, 1, {0, 0}},
                    CellAtCase{0, 0, 10, 10, 0, -1, 5, 5, {0, 0}},
                    CellAtCase{INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1, 2, 0, INT_MAX, {2, 1}}));

struct CellRectCase {
  int32_t left, top, right, bottom, rows, columns, row, column;
  CanvasRect rect;
};

class GridCellRect : public testing::TestWithParam<CellRectCase> {};

// Here the row comes before the column, the opposite order to the expected cells of GridCellAt.
TEST_P(GridCellRect, LaysTheCellOutFromTheFirstEdges) {
  const CellRectCase& c = GetParam();
  EXPECT_EQ(
      Canvas::gridCellRect(c.left, c.top, c.right, c.bottom, c.rows, c.columns, c.row, c.column),
      c.rect);
}

// Row 2, column 3 of the 90 x 60 grid starts at (3 - 1) * 30 = 60 and (2 - 1) * 20 = 20. Each
// direction is judged alone: row 4 does not exist there, so top and bottom are 0 while left and
// right stay 60 and 90. Cell 4, 4 of the 10 x 10 grid does exist and reaches 12, past the
// rectangle.
INSTANTIATE_TEST_SUITE_P(Cells, GridCellRect,
                         testing::Values(CellRectCase{0, 0, 90, 60, 3, 3, 2, 3, {60, 20, 90, 40}},
                                         CellRectCase{0, 0, 90, 60, 3, 3, 4, 3, {60, 0, 90, 0}},
                                         CellRectCase{0, 0, 90, 60, 3, 3, 0, 0, {0, 0, 0, 0}},
                                         CellRectCase{0, 0, 90, 60, 3, 3, 1, 1, {0, 0, 30, 20}},
                                         CellRectCase{0, 0, 10, 10, 3, 3, 4, 4, {9, 9, 12, 12}},
                                         CellRectCase{0, 0, 10, 10, 3, 3, 5, 2, {3, 0, 6, 0}},
                                         CellRectCase{5, 7, 25, 27, 2, 4, 2, 1, {5, 17, 10, 27}},
                                         CellRectCase{0, 0, 10, 10, 0, 0, 1, 1, {0, 0, 0, 0}}));

// Draws on a canvas that sits inside a larger block of memory, to see that
// nothing outside the buffer is touched.
class GuardedCanvas : public testing::Test {
 protected:
  static constexpr int32_t kWidth = 16;
  static constexpr int32_t kHeight = 12;
  static constexpr int32_t kGuard = 64;
  // Differs from the black, red and green that these tests draw with, so a stray write can't pass
  // for an untouched guard.
  static constexpr uint32_t kGuardValue = 0xABCDEF;
  GuardedCanvas() : memory(kGuard * 2 + kWidth * kHeight, kGuardValue) {
    canvas.attachExternal(memory.data() + kGuard, kWidth, kHeight);
    canvas.clearBlack();
    // Green fill against a red pen keeps outline and inside apart.
    canvas.setBrush(0, 255, 0);
  }
  // A failed ASSERT leaves only this helper, so the calling test goes on, and one stray write does
  // not report every guard word.
  void expectGuardsIntact() {
    for (int32_t i = 0; i < kGuard; ++i) {
      ASSERT_EQ(memory[i], kGuardValue) << "before the buffer at " << i;
      ASSERT_EQ(memory[memory.size() - 1 - i], kGuardValue) << "after the buffer at " << i;
    }
  }
  // Declared before the canvas, so it is destroyed after it and the attached pixels outlive their
  // user.
  std::vector<uint32_t> memory;
  Canvas canvas;
};

TEST_F(GuardedCanvas, ShapesAcrossEveryEdgeStayInside) {
  for (int32_t pen : {1, 3, 7}) {
    canvas.setPen(pen, 255, 0, 0);
    canvas.drawRect(-5, -5, 30, 30);
    canvas.drawEllipse(-8, -3, 24, 20);
    canvas.drawLine(-10, 5, 40, 6);
    canvas.drawLine(3, -10, 4, 40);
    canvas.drawLine(-20, -20, 40, 40);
    canvas.drawGrid(-4, -4, 20, 16, 3, 3);
  }
  expectGuardsIntact();
  // The line from (-10, 5) to (40, 6) is at about y 5.2 when it crosses x 0, so clipping must keep
  // the visible part and not drop the whole shape.
  EXPECT_EQ(canvas.pixelAt(0, 5), 0xFF0000u);
}

// Differences between these coordinates don't fit in 32 bits, and a loop over every step of such a
// shape would take billions of rounds. Only the guards are checked; which pixels get drawn is left
// open.
TEST_F(GuardedCanvas, HugeCoordinatesNeitherCrashNorHang) {
  const int32_t big[] = {INT_MIN, INT_MIN + 1, -1000000000, -65536,
                         65536,   1000000000,  INT_MAX - 1, INT_MAX};
  for (int32_t pen : {1, 3, INT_MAX}) {
    canvas.setPen(pen, 255, 0, 0);
    for (int32_t a : big)
      for (int32_t b : big) {
        canvas.drawLine(a, b, b, a);
        canvas.drawLine(a, 5, b, 6);
        canvas.drawLine(0, 0, a, b);
        canvas.drawRect(a, b, 8, 8);
        canvas.drawEllipse(a, a, b, b);
        canvas.drawEllipse(-3, a, 8, b);
      }
    // These three grids stress the step: about two billion rows and columns, then 10 / 100, which
    // gives a step of 0, then counts of 0 and -1, which can't be divided by sensibly.
    canvas.drawGrid(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX);
    canvas.drawGrid(0, 0, 10, 10, 100, 100);
    canvas.drawGrid(0, 0, 10, 10, 0, -1);
  }
  expectGuardsIntact();
}

TEST_F(GuardedCanvas, HugeLineThroughTheBufferIsTheClippedLine) {
  canvas.setPen(1, 255, 0, 0);
  // The line is 4000000000 long, beyond INT_MAX, yet all 16 visible pixels of row 7 must be set
  // and the rows beside it left black.
  canvas.drawLine(-2000000000, 7, 2000000000, 7);
  for (int32_t x = 0; x < kWidth; ++x) EXPECT_EQ(canvas.pixelAt(x, 7), 0xFF0000u) << x;
  EXPECT_EQ(canvas.pixelAt(0, 6), 0x000000u);
  EXPECT_EQ(canvas.pixelAt(0, 8), 0x000000u);
}

TEST_F(GuardedCanvas, GridDrawsRowsThenColumnsAtWholeSteps) {
  // The fixture's 16 x 12 canvas is too small for lines at 90 and 60, so this test brings its own,
  // with the default red pen.
  Canvas big;
  big.attachBuffer(100, 70);
  big.clearBlack();
  big.drawGrid(0, 0, 90, 60, 3, 3);
  // x 45 lies between the vertical lines at 30 and 60, so red there can only come from a
  // horizontal line; y 10 does the same for the vertical ones.
  for (int32_t y : {0, 20, 40, 60}) EXPECT_EQ(big.pixelAt(45, y), 0xFF0000u) << y;
  for (int32_t x : {0, 30, 60, 90}) EXPECT_EQ(big.pixelAt(x, 10), 0xFF0000u) << x;
  EXPECT_EQ(big.pixelAt(45, 10), 0x000000u);
  // Without this clear, the first grid's line along y 0 would satisfy the check at (1, 0) below.
  big.clearBlack();
  big.drawGrid(0, 0, 10, 10, 3, 3);
  for (int32_t v : {0, 3, 6, 9}) EXPECT_EQ(big.pixelAt(1, v), 0xFF0000u) << v;
  EXPECT_EQ(big.pixelAt(2, 10), 0x000000u);  // no line on the bottom edge
}

}  // namespace
