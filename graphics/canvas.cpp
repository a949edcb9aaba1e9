// The back-buffered drawing surface: styles, clears, shapes and the grid
// arithmetic, drawn with GDI's pixel rules (graphics/raster.h).
#include "graphics/canvas.h"

#include <algorithm>

#include "catalog/geometry.h"
#include "graphics/raster.h"

namespace {

// Draws shapes into a 32-bit pixel buffer that the canvas owns or borrows, and records, per band
// of 16 rows, which columns may no longer be black. A shape method returns at once without a
// buffer; otherwise it widens the record by the pen's reach and hands the pixels to the raster
// functions. A black clear paints only the recorded columns, then empties the record. Attaching a
// buffer marks everything drawn, so the first black clear covers it all. Grid drawing and the grid
// queries divide a box by the same truncated step, and the queries need no buffer.
RasterTarget targetOf(const Canvas& canvas) {
  return RasterTarget{canvas.pixels, canvas.width, canvas.height};
}

// A grid pass visits first, first + step, ... while <= last; lines wholly
// beyond the buffer (by more than the pen) are skipped without a visit.
struct GridPass {
  int64_t first = 0;
  int64_t last = 0;
  int64_t step = 0;
};

template <typename DrawLine>
void runGridPass(const GridPass& pass, int64_t visibleFrom, int64_t visibleTo, DrawLine drawLine) {
  if (pass.first > pass.last) return;
  if (pass.step <= 0) {  // every visit would draw the same line again
    drawLine(pass.first);
    return;
  }
  int64_t at = pass.first;
  // Skips whole steps, so the lines keep their places: first = -1000, step = 30 and visibleFrom =
  // -1 skip 999 / 30 = 33 steps and start at -10. Rounding down never passes a visible line.
  if (at < visibleFrom) at += (visibleFrom - at) / pass.step * pass.step;
  const int64_t last = std::min(pass.last, visibleTo);
  for (; at <= last; at += pass.step) drawLine(at);
}

// The number of bands of `step` laid from `first` while their start is
// before `last`.
int64_t bandCount(int64_t first, int64_t last, int64_t step) {
  if (step <= 0 || last <= first) return 0;
  // Rounds up, so a remainder gets a band of its own: 0..100 in steps of 33 makes 4 bands, the
  // last starting at 99.
  return (last - first + step - 1) / step;
}

// The 1-based band holding v (a band holds its far edge, not its near one);
// 0 for none.
int32_t bandAt(int64_t first, int64_t last, int64_t step, int64_t v) {
  const int64_t count = bandCount(first, last, step);
  // The limit is the far edge of the last band, which can lie past `last`: with 0..100 and step
  // 33, v = 132 is still in band 4. With no bands, every v returns here, before the division by
  // step.
  if (v <= first || v > first + count * step) return 0;
  // The - 1 puts a shared edge in the earlier band: from 0 with step 33, v = 33 gives 1 and v = 34
  // gives 2.
  return static_cast<int32_t>((v - first - 1) / step + 1);
}

}  // namespace

Canvas::Canvas() {
  width = kFrameWidth;
  height = kFrameHeight;
  setTextStyle(15, 255, 0, 0);
  setPen(1, 255, 0, 0);
  setBrush(255, 0, 0);
}

void Canvas::attachBuffer(int32_t newWidth, int32_t newHeight) {
  width = std::max(newWidth, 0);
  height = std::max(newHeight, 0);
  ownedPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  // A buffer of no pixels counts as not attached, so drawing calls return early.
  pixels = ownedPixels.empty() ? nullptr : ownedPixels.data();
  drawnAll = true;
  forgetDrawn();
}

void Canvas::attachExternal(uint32_t* externalPixels, int32_t newWidth, int32_t newHeight) {
  // Swapping with a temporary frees the old buffer's memory, which clear() would keep as capacity.
  std::vector<uint32_t>().swap(ownedPixels);
  width = std::max(newWidth, 0);
  height = std::max(newHeight, 0);
  pixels = (width > 0 && height > 0) ? externalPixels : nullptr;
  // The contents of the caller's memory are unknown, so the next black clear must paint all of it.
  drawnAll = true;
  forgetDrawn();
}

void Canvas::forgetDrawn() {
  // Rounds up so that a short last band has a span too: height 100 gives 7. The vector is sized
  // from `height`, so this must run after each change of height and before markDrawn indexes it.
  drawnBands.assign(static_cast<size_t>((int64_t{height} + kDrawnBandRows - 1) / kDrawnBandRows),
                    DrawnSpan{});
}

void Canvas::markDrawn(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  if (drawnAll) return;
  const int32_t l = static_cast<int32_t>(std::clamp<int64_t>(std::min(left, right), 0, width));
  const int32_t r = static_cast<int32_t>(std::clamp<int64_t>(std::max(left, right), 0, width));
  const int64_t t = std::clamp<int64_t>(std::min(top, bottom), 0, height);
  const int64_t b = std::clamp<int64_t>(std::max(top, bottom), 0, height);
  if (l >= r || t >= b) return;
  // `b` is excluded, hence b - 1: rows 10..32 touch bands 0 and 1, not 2.
  for (int64_t band = t / kDrawnBandRows; band <= (b - 1) / kDrawnBandRows; ++band) {
    DrawnSpan& span = drawnBands[static_cast<size_t>(band)];
    // An empty span is replaced, not merged, since its left of 0 would stretch the result to the
    // buffer's edge.
    if (span.left >= span.right) {
      span = {l, r};
    } else {
      // One span per band also takes in the gap between two distant shapes; that costs some
      // clearing but misses nothing.
      span.left = std::min(span.left, l);
      span.right = std::max(span.right, r);
    }
  }
}

void Canvas::notePenDrawn(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  // A pen of width 3 widens the box by 4 on each side. Marking too much only clears more, while
  // marking too little would leave old pixels in the next frame.
  const int64_t reach = std::clamp<int64_t>(penWidth, 1, kMaxPenWidth) + 1;
  markDrawn(std::min(left, right) - reach, std::min(top, bottom) - reach,
            std::max(left, right) + reach, std::max(top, bottom) + reach);
}

void Canvas::fillBlackAround(int64_t left, int64_t top, int64_t right, int64_t bottom,
                             int64_t keepLeft, int64_t keepTop, int64_t keepRight,
                             int64_t keepBottom) {
  // The kept box, within the filled one.
  const int64_t keepL = std::clamp<int64_t>(keepLeft, left, right);
  // Clamping from keepL keeps the edges in order, so a kept box that is reversed or lies outside
  // the filled one becomes empty and everything is blackened.
  const int64_t keepR = std::clamp<int64_t>(keepRight, keepL, right);
  const int64_t keepT = std::clamp<int64_t>(keepTop, top, bottom);
  const int64_t keepB = std::clamp<int64_t>(keepBottom, keepT, bottom);
  for (int64_t y = top; y < bottom; ++y) {
    uint32_t* const row = pixels + y * width;
    if (y >= keepT && y < keepB) {
      std::fill(row + left, row + keepL, 0x000000u);
      std::fill(row + keepR, row + right, 0x000000u);
    } else {
      std::fill(row + left, row + right, 0x000000u);
    }
  }
}

void Canvas::clearBlack() {
  // An empty box at the origin keeps nothing.
  clearBlackAround(0, 0, 0, 0);
}

void Canvas::clearBlackAround(int64_t keepLeft, int64_t keepTop, int64_t keepRight,
                              int64_t keepBottom) {
  if (!attached()) return;
  if (drawnAll) {
    fillBlackAround(0, 0, width, height, keepLeft, keepTop, keepRight, keepBottom);
  } else {
    for (size_t band = 0; band < drawnBands.size(); ++band) {
      const DrawnSpan& span = drawnBands[band];
      if (span.left >= span.right) continue;
      const int64_t top = static_cast<int64_t>(band) * kDrawnBandRows;
      // The last band may reach below the buffer, so its rows stop at `height`.
      fillBlackAround(span.left, top, span.right, std::min<int64_t>(top + kDrawnBandRows, height),
                      keepLeft, keepTop, keepRight, keepBottom);
    }
  }
  // The kept box is forgotten as well, though its pixels were not cleared: a caller that writes
  // there directly must mark it, or the next clear passes over it.
  drawnAll = false;
  forgetDrawn();
}

void Canvas::clearWhite() {
  if (attached()) std::fill(pixels, pixels + int64_t{width} * height, 0xFFFFFFu);
  // No pixel is black now, so the next black clear has to cover the whole buffer.
  drawnAll = true;
}

void Canvas::setTextStyle(int32_t newFontHeight, int32_t red, int32_t green, int32_t blue) {
  fontHeight = newFontHeight;
  textRed = red;
  textGreen = green;
  textBlue = blue;
}

void Canvas::setPen(int32_t newPenWidth, int32_t red, int32_t green, int32_t blue) {
  penWidth = newPenWidth;
  penRed = red;
  penGreen = green;
  penBlue = blue;
}

void Canvas::setBrush(int32_t red, int32_t green, int32_t blue) {
  brushRed = red;
  brushGreen = green;
  brushBlue = blue;
}

void Canvas::drawRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!attached()) return;
  const uint32_t pen = pixelFromColorRef(colorRef(penRed, penGreen, penBlue));
  const uint32_t brush = pixelFromColorRef(colorRef(brushRed, brushGreen, brushBlue));
  // The box is put in order; an empty one draws nothing at all.
  int64_t l = std::min(left, right);
  int64_t r = std::max(left, right);
  int64_t t = std::min(top, bottom);
  int64_t b = std::max(top, bottom);
  if (l == r || t == b) return;
  notePenDrawn(l, t, r, b);
  const RasterTarget target = targetOf(*this);
  // Fills only inside the outline: for t = 10 and b = 20 the brush covers rows 11..18 and the pen
  // rows 10 and 19. Clamping to the buffer avoids looping over rows out of sight.
  for (int64_t y = std::max<int64_t>(t + 1, 0); y < std::min<int64_t>(b - 1, height); ++y)
    fillSpan(target, y, l + 1, r - 1, brush);
  // The outline runs through the corner pixels, the right and bottom edges
  // of the box left out.
  const int64_t cornerX[4] = {l, r - 1, r - 1, l};
  const int64_t cornerY[4] = {t, t, b - 1, b - 1};
  // Lines omit their end point, so each side starts on the corner the one before left out, and the
  // loop closes at the first corner.
  for (int i = 0; i < 4; ++i)
    drawPenLine(target, cornerX[i], cornerY[i], cornerX[(i + 1) % 4], cornerY[(i + 1) % 4],
                penWidth, pen);
}

void Canvas::drawEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!attached()) return;
  const uint32_t pen = pixelFromColorRef(colorRef(penRed, penGreen, penBlue));
  const uint32_t brush = pixelFromColorRef(colorRef(brushRed, brushGreen, brushBlue));
  const int64_t l = std::min(left, right);
  const int64_t r = std::max(left, right);
  const int64_t t = std::min(top, bottom);
  const int64_t b = std::max(top, bottom);
  notePenDrawn(l, t, r, b);
  const RasterTarget target = targetOf(*this);
  if (penWidth <= 1) {
    drawEllipseRegion(target, l, t, r - l, b - t, pen, brush);
  } else {
    // A wide pen is stroked separately, so the region is first filled with the brush right to its
    // edge; the stroke must come second to lie on top.
    drawEllipseRegion(target, l, t, r - l, b - t, brush, brush);
    strokeEllipse(target, l, t, r - l, b - t, penWidth, pen);
  }
}

void Canvas::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!attached()) return;
  notePenDrawn(x1, y1, x2, y2);
  drawPenLine(targetOf(*this), x1, y1, x2, y2, penWidth,
              pixelFromColorRef(colorRef(penRed, penGreen, penBlue)));
}

void Canvas::drawGrid(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t rows,
                      int32_t columns) {
  if (!attached() || rows <= 0 || columns <= 0) return;
  notePenDrawn(left, top, right, bottom);
  const uint32_t pen = pixelFromColorRef(colorRef(penRed, penGreen, penBlue));
  const RasterTarget target = targetOf(*this);
  // A line just outside the buffer can still show part of a wide pen, so the visible range grows
  // by the pen's width.
  const int64_t reach = std::clamp<int64_t>(penWidth, 1, kMaxPenWidth);
  // The truncated step can leave the last line short of the edge: 0..100 in 3 rows draws at 0, 33,
  // 66 and 99. A box lower than its row count has step 0 and gets one line.
  const GridPass across{top, bottom, (int64_t{bottom} - top) / rows};
  runGridPass(across, -reach, int64_t{height} + reach,
              [&](int64_t y) { drawPenLine(target, left, y, right, y, penWidth, pen); });
  const GridPass down{left, right, (int64_t{right} - left) / columns};
  runGridPass(down, -reach, int64_t{width} + reach,
              [&](int64_t x) { drawPenLine(target, x, top, x, bottom, penWidth, pen); });
}

int32_t Canvas::pointInRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x,
                            int32_t y) {
  // All four edges count as inside, unlike the drawn shapes; a reversed box holds no point.
  return (left <= x && x <= right && top <= y && y <= bottom) ? 1 : 0;
}

GridCell Canvas::gridCellAt(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t rows,
                            int32_t columns, int32_t x, int32_t y) {
  GridCell cell;
  // Row and column are found independently, so one can be 0 while the other is set; a point on the
  // top edge has row 0.
  if (rows > 0) cell.row = bandAt(top, bottom, (int64_t{bottom} - top) / rows, y);
  if (columns > 0) cell.column = bandAt(left, right, (int64_t{right} - left) / columns, x);
  return cell;
}

CanvasRect Canvas::gridCellRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                int32_t rows, int32_t columns, int32_t row, int32_t column) {
  CanvasRect rect;
  if (rows > 0) {
    const int64_t step = (int64_t{bottom} - top) / rows;
    // The limit is the number of bands, not `rows`, to agree with gridCellAt: 0..100 in 3 rows
    // accepts row 4 and gives 99..132.
    if (row >= 1 && row <= bandCount(top, bottom, step)) {
      rect.top = static_cast<int32_t>(top + (row - 1) * step);
      rect.bottom = static_cast<int32_t>(top + row * step);
    }
  }
  if (columns > 0) {
    const int64_t step = (int64_t{right} - left) / columns;
    if (column >= 1 && column <= bandCount(left, right, step)) {
      rect.left = static_cast<int32_t>(left + (column - 1) * step);
      rect.right = static_cast<int32_t>(left + column * step);
    }
  }
  return rect;
}

uint32_t Canvas::colorRef(int32_t red, int32_t green, int32_t blue) {
  // The unsigned cast makes the cut well defined for negatives: -1 becomes 255, and 256 becomes 0.
  return (static_cast<uint32_t>(red) & 0xFFu) | ((static_cast<uint32_t>(green) & 0xFFu) << 8) |
         ((static_cast<uint32_t>(blue) & 0xFFu) << 16);
}

uint32_t Canvas::pixelFromColorRef(uint32_t colorRefValue) {
  // Swaps red and blue and leaves green in place: 0x000000FF becomes 0x00FF0000.
  return ((colorRefValue & 0xFFu) << 16) | (colorRefValue & 0xFF00u) |
         ((colorRefValue >> 16) & 0xFFu);
}
