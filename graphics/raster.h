// The pixel rules GDI uses for pens, lines and ellipses, on a plain pixel
// buffer (0x00RRGGBB, rows top-down). Every routine clips to the buffer and
// takes 64-bit coordinates so that any 32-bit input is safe.
//
// - A thin pen (width <= 1) draws a line from its first point up to, not
//   including, its end point; where the exact line passes half-way between
//   two pixels of the minor axis, the smaller coordinate is taken.
// - A wide pen (width >= 2) draws a segment as a quadrilateral filled by the
//   region rule (pixel rows from the top edge up to the bottom edge,
//   excluded; in a row from the left edge up to the right edge, excluded),
//   with a round cap, the pen-sized ellipse, on both end points.
// - An ellipse region is laid out by an integer walk along the boundary of
//   the inclusive box, from the right end of the middle row to the top, each
//   step picking the neighbour nearest the exact ellipse; the walk stops at
//   the middle column, so the tips of tall narrow boxes stay empty. The
//   outline is every region pixel that has a 4-neighbour outside the region.
#pragma once

#include <cstdint>

// The widest pen drawn as such; wider pens are drawn this wide (a pen that
// size already covers far more than any screen of the game).
constexpr int64_t kMaxPenWidth = 256;

struct RasterTarget {
  uint32_t* pixels = nullptr;
  int64_t width = 0;
  int64_t height = 0;
};

// Fills the pixels [x0, x1) of row y, clipped.
void fillSpan(const RasterTarget& target, int64_t y, int64_t x0, int64_t x1, uint32_t colour);

void drawThinLine(const RasterTarget& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                  uint32_t colour);

// One segment of a wide pen, caps included; the end point is drawn too.
void drawWideLine(const RasterTarget& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                  int64_t penWidth, uint32_t colour);

// Draws a line with a pen of any width.
void drawPenLine(const RasterTarget& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                 int64_t penWidth, uint32_t colour);

// The ellipse region of the box whose pixels are [left, left + boxWidth) x
// [top, top + boxHeight), drawn as outline in `outline` and inside in
// `inside`. With `outline == inside` it is simply the filled region.
void drawEllipseRegion(const RasterTarget& target, int64_t left, int64_t top, int64_t boxWidth,
                       int64_t boxHeight, uint32_t outline, uint32_t inside);

// The outline of the same ellipse drawn with a wide pen: the pen runs through
// the points of the boundary walk and their mirror images in order around the
// ellipse, each step a wide segment.
void strokeEllipse(const RasterTarget& target, int64_t left, int64_t top, int64_t boxWidth,
                   int64_t boxHeight, int64_t penWidth, uint32_t colour);
