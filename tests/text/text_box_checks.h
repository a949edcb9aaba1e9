// What every text backend must give the canvas: the box it reports is the
// box of exactly the pixels it changed, so clearBlack after it leaves the
// buffer black. One table of cases (heights 0, negative and tiny, text at and
// beyond each edge, empty text) for the FreeType, glyph-table and GDI tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/canvas.h"

struct TextBoxCase {
  const char* label;
  int32_t x;
  int32_t y;
  int32_t cellHeight;
  const char* text;
  // Every backend has the face, the height and the characters: ink must show.
  bool inks;
};

inline std::ostream& operator<<(std::ostream& out, const TextBoxCase& c) {
  return out << c.label;
}

// The credits texts are the ones the glyph table holds at 16 (and so at the
// default height), "Zelvora" the one it holds at 14.
inline const TextBoxCase kTextBoxCases[] = {
    {"Caption", 5, 10, 14, "Zelvora", true},
    {"Credits", 5, 30, 16, "-2147483648\x96\x87", true},
    {"DefaultHeight", 5, 10, 0, "10\x96\x87", true},
    {"DefaultHeightAtTheCorner", -4, -5, 0, "2147483647\x96\x87", true},
    {"EmHeight", 5, 10, -12, "Zelvora", false},
    {"LargeEmHeight", 2, 2, -40, "W\x96\x87", false},
    {"EmHeightPastTheBottomRight", 140, 45, -20, "Wg\x96\x87", false},
    {"TinyHeight", 5, 10, 1, "Zelvora", false},
    {"PastTheLeftAndTop", -6, -7, 16, "2147483647\x96\x87", true},
    {"PastTheRight", 130, 20, 16, "2147483647\x96\x87", true},
    {"PastTheBottom", 40, 52, 16, "10\x96\x87", true},
    {"BeyondTheRight", 4000, 20, 16, "10", false},
    {"BeyondTheTopLeft", -4000, -4000, 16, "10", false},
    {"Empty", 5, 10, 16, "", false},
};

inline std::string textBoxCaseName(const testing::TestParamInfo<TextBoxCase>& info) {
  return info.param.label;
}

// The box (right and bottom excluded) of the pixels that differ from
// `before`; all zero when none do.
inline CanvasRect changedBox(const Canvas& canvas, const std::vector<uint32_t>& before) {
  CanvasRect box;
  bool any = false;
  for (int32_t y = 0; y < canvas.height; ++y) {
    for (int32_t x = 0; x < canvas.width; ++x) {
      if (canvas.pixelAt(x, y) == before[static_cast<size_t>(y * canvas.width + x)]) continue;
      if (!any) box = CanvasRect{x, y, x + 1, y + 1};
      any = true;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return box;
}

// A canvas the size the cases are laid out for, on a ground no text colour
// of the checks equals.
inline void attachTextBoxCanvas(Canvas& canvas) {
  canvas.attachBuffer(160, 60);
  std::fill(canvas.pixels, canvas.pixels + 160 * 60, 0x00102030u);
}

// Draws the case in white with `draw` (a renderText) and checks the box.
template <typename Draw>
void expectReportedBoxIsTheChangedBox(Draw draw, const TextBoxCase& c) {
  Canvas canvas;
  attachTextBoxCanvas(canvas);
  const std::vector<uint32_t> before(canvas.pixels, canvas.pixels + 160 * 60);
  const CanvasRect reported = draw(canvas, c.x, c.y, c.text, c.cellHeight, 0x00FFFFFFu);
  const CanvasRect changed = changedBox(canvas, before);
  EXPECT_EQ(reported, changed) << "reported " << reported.left << "," << reported.top << ".."
                               << reported.right << "," << reported.bottom << ", changed "
                               << changed.left << "," << changed.top << ".." << changed.right << ","
                               << changed.bottom;
  if (c.inks) {
    EXPECT_LT(changed.left, changed.right) << "no ink";
  }
}

// Canvas::drawText with the program's backend, then clearBlack: black again.
inline void expectClearBlackAfterDrawTextLeavesBlack(const TextBoxCase& c) {
  Canvas canvas;
  canvas.attachBuffer(160, 60);
  canvas.clearBlack();
  canvas.setTextStyle(c.cellHeight, 255, 255, 255);
  canvas.drawText(c.x, c.y, c.text);
  const bool inked =
      std::any_of(canvas.pixels, canvas.pixels + 160 * 60, [](uint32_t p) { return p != 0; });
  if (c.inks) {
    EXPECT_TRUE(inked) << "no ink";
  }
  canvas.clearBlack();
  EXPECT_TRUE(
      std::all_of(canvas.pixels, canvas.pixels + 160 * 60, [](uint32_t p) { return p == 0; }));
}

// A height of 0 draws the default size: the pixels of `defaultHeight`.
template <typename Draw>
void expectHeightZeroDrawsAs(Draw draw, int32_t defaultHeight, const char* text) {
  Canvas zero;
  Canvas explicitHeight;
  attachTextBoxCanvas(zero);
  attachTextBoxCanvas(explicitHeight);
  const CanvasRect zeroBox = draw(zero, 5, 10, text, 0, 0x00FFFFFFu);
  const CanvasRect explicitBox = draw(explicitHeight, 5, 10, text, defaultHeight, 0x00FFFFFFu);
  EXPECT_LT(zeroBox.left, zeroBox.right) << "no ink";
  EXPECT_EQ(zeroBox, explicitBox);
  EXPECT_TRUE(std::equal(zero.pixels, zero.pixels + 160 * 60, explicitHeight.pixels));
}
