// The ellipse region as GDI lays it out (see raster.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "graphics/raster.h"

namespace {

// Boxes up to this size are laid out exactly by the error walk (its terms
// stay inside 64 bits); larger ones, which no game screen needs, follow the
// exact ellipse row by row.
constexpr int64_t kExactLimit = 1 << 15;
// Rows (and walk points) kept on the stack; larger ellipses use the heap.
constexpr int64_t kStackRows = 512;
constexpr int64_t kStackPoints = 512;

// One point of the ellipse's boundary walk, in doubled coordinates centred on
// the box: the box's outermost pixel centres lie at x = +-(w - 1) and
// y = +-(h - 1), so odd and even sizes share one walk.
struct WalkPoint {
  int64_t x;
  int64_t y;
};

// Walks the top right quarter of the boundary of a w x h box (w, h <=
// kExactLimit, not both 1), calling visit(point) from the right end of the
// middle row up to the top. Each step goes up, left, or up and left, whichever
// lands on the point where F(x, y) = (h-1)^2 x^2 + (w-1)^2 y^2 -
// (w-1)^2 (h-1)^2 is nearest zero (ties prefer the diagonal, then up). The
// walk ends when it reaches the middle column; a box of even width, whose
// middle column is a pair, still climbs that pair while the next row up is
// inside. Rows above the end are left out, which is how the tips of tall
// narrow boxes drop out. A box one or two pixels wide is climbed straight up
// to its top.
template <typename Visit>
void walkQuarter(int64_t w, int64_t h, Visit&& visit) {
  const int64_t a = w - 1;
  const int64_t b = h - 1;
  WalkPoint p{a, b & 1};
  visit(p);
  if (w <= 2) {
    for (p.y += 2; p.y <= b; p.y += 2) visit(p);
    return;
  }
  auto error = [&](int64_t x, int64_t y) { return b * b * x * x + a * a * y * y - a * a * b * b; };
  const int64_t middle = a & 1;  // x of the middle column (or of its right half)
  while (p.x > middle) {
    if (p.y >= b) {
      p.x -= 2;
    } else {
      const int64_t up = std::abs(error(p.x, p.y + 2));
      const int64_t diagonal = std::abs(error(p.x - 2, p.y + 2));
      const int64_t across = std::abs(error(p.x - 2, p.y));
      if (diagonal <= up && diagonal <= across) {
        p.x -= 2;
        p.y += 2;
      } else if (up <= across) {
        p.y += 2;
      } else {
        p.x -= 2;
      }
    }
    visit(p);
  }
  while (middle == 1 && p.y < b && error(1, p.y + 2) <= 0) {
    p.y += 2;
    visit(p);
  }
}

// For every row k of a w x h box, the first pixel of the region in that row
// (its last one is w - 1 - inset[k]); w when the row is empty. The region is
// every pixel between the walk's points and their mirror images.
void layOutInsets(int64_t w, int64_t h, int64_t* inset) {
  for (int64_t k = 0; k < h; ++k) inset[k] = w;
  if (w == 1 && h == 1) return;  // GDI draws nothing for a one-pixel box
  const int64_t a = w - 1;
  const int64_t b = h - 1;
  walkQuarter(w, h, [&](WalkPoint p) {
    const int64_t in = (a - p.x) / 2;
    inset[(b - p.y) / 2] = std::min(inset[(b - p.y) / 2], in);
    inset[(b + p.y) / 2] = std::min(inset[(b + p.y) / 2], in);
  });
}

// The row span of the exact ellipse inscribed in the box, for huge boxes.
int64_t exactInset(int64_t w, int64_t h, int64_t k) {
  const double a = static_cast<double>(w - 1) / 2;
  const double b = static_cast<double>(h - 1) / 2;
  const double v = (static_cast<double>(k) - b) / b;
  if (v * v > 1) return w;
  return static_cast<int64_t>(std::llround(a - a * std::sqrt(1 - v * v)));
}

// The insets of the rows [firstRow, lastRow) of a w x h ellipse box (all
// rows when the box is small enough for the exact walk).
class EllipseInsets {
 public:
  EllipseInsets(int64_t w, int64_t h, int64_t firstRow, int64_t lastRow) : w_(w), h_(h) {
    firstRow = std::max<int64_t>(firstRow, 0);
    lastRow = std::min(lastRow, h);
    const bool exact = w <= kExactLimit && h <= kExactLimit;
    base_ = exact ? 0 : firstRow;
    stored_ = exact ? h : std::max<int64_t>(lastRow - firstRow, 0);
    inset_ = stackInsets_.data();
    if (stored_ > kStackRows) {
      heapInsets_.resize(static_cast<size_t>(stored_));
      inset_ = heapInsets_.data();
    }
    if (exact) {
      layOutInsets(w, h, inset_);
    } else {
      for (int64_t k = firstRow; k < lastRow; ++k) inset_[k - base_] = exactInset(w, h, k);
    }
  }
  // The first pixel of row k; w for an empty row or one outside the box.
  int64_t left(int64_t k) const {
    return (k < base_ || k >= base_ + stored_ || k >= h_) ? w_ : inset_[k - base_];
  }
  int64_t right(int64_t k) const { return w_ - 1 - left(k); }
  bool empty(int64_t k) const { return left(k) > right(k); }

 private:
  int64_t w_;
  int64_t h_;
  int64_t base_ = 0;
  int64_t stored_ = 0;
  int64_t* inset_ = nullptr;
  std::array<int64_t, kStackRows> stackInsets_;
  std::vector<int64_t> heapInsets_;
};

// Strokes the boundary of a w x h box (within kExactLimit) with a wide pen:
// the pen runs through the walk's points and their mirror images in order,
// from the top down the left side, along the bottom and up the right side
// back to the top, each step a wide segment.
void strokeWalk(const RasterTarget& target, int64_t left, int64_t top, int64_t w, int64_t h,
                int64_t penWidth, uint32_t colour) {
  // The quarter has at most one point per step left or up.
  const int64_t count = (w + h) / 2 + 2;
  std::array<WalkPoint, kStackPoints> stackPoints;
  std::vector<WalkPoint> heapPoints;
  WalkPoint* quarter = stackPoints.data();
  if (count > kStackPoints) {
    heapPoints.resize(static_cast<size_t>(count));
    quarter = heapPoints.data();
  }
  int64_t n = 0;
  walkQuarter(w, h, [&](WalkPoint p) { quarter[n++] = p; });
  const int64_t a = w - 1;
  const int64_t b = h - 1;
  bool started = false;
  int64_t lastX = 0;
  int64_t lastY = 0;
  auto visit = [&](int64_t sx, int64_t sy, WalkPoint p) {
    const int64_t x = left + (a + sx * p.x) / 2;
    const int64_t y = top + (b + sy * p.y) / 2;
    drawWideLine(target, started ? lastX : x, started ? lastY : y, x, y, penWidth, colour);
    started = true;
    lastX = x;
    lastY = y;
  };
  for (int64_t i = n - 1; i >= 0; --i) visit(-1, -1, quarter[i]);  // top to left middle
  for (int64_t i = 0; i < n; ++i) visit(-1, 1, quarter[i]);        // left middle to bottom
  for (int64_t i = n - 1; i >= 0; --i) visit(1, 1, quarter[i]);    // bottom to right middle
  for (int64_t i = 0; i < n; ++i) visit(1, -1, quarter[i]);        // right middle to top
  visit(-1, -1, quarter[n - 1]);                                   // close the loop
}

}  // namespace

void drawEllipseRegion(const RasterTarget& target, int64_t left, int64_t top, int64_t boxWidth,
                       int64_t boxHeight, uint32_t outline, uint32_t inside) {
  if (boxWidth <= 0 || boxHeight <= 0) return;
  if (left >= target.width || top >= target.height || left + boxWidth <= 0 || top + boxHeight <= 0)
    return;
  const int64_t w = boxWidth;
  const int64_t h = boxHeight;
  // Rows of the box that reach the buffer, with one more on each side for
  // the outline test.
  const int64_t lastRow = std::min(h, target.height - top + 1);
  const EllipseInsets insets(w, h, -top - 1, lastRow);
  for (int64_t k = std::max<int64_t>(0, -top); k < lastRow && k < h; ++k) {
    if (insets.empty(k)) continue;
    const int64_t in = insets.left(k);
    const int64_t y = top + k;
    const int64_t spanLeft = left + in;
    const int64_t spanRight = left + w - in;  // excluded
    if (outline == inside) {
      fillSpan(target, y, spanLeft, spanRight, inside);
      continue;
    }
    // Inside pixels have all four neighbours in the region: away from the
    // span's ends and under the spans of both neighbouring rows.
    const int64_t neighbourInset = std::max({in + 1, insets.left(k - 1), insets.left(k + 1)});
    const int64_t insideLeft = left + neighbourInset;
    const int64_t insideRight = left + w - neighbourInset;
    if (insideLeft >= insideRight) {
      fillSpan(target, y, spanLeft, spanRight, outline);
      continue;
    }
    fillSpan(target, y, spanLeft, insideLeft, outline);
    fillSpan(target, y, insideLeft, insideRight, inside);
    fillSpan(target, y, insideRight, spanRight, outline);
  }
}

void strokeEllipse(const RasterTarget& target, int64_t left, int64_t top, int64_t boxWidth,
                   int64_t boxHeight, int64_t penWidth, uint32_t colour) {
  if (boxWidth <= 0 || boxHeight <= 0) return;
  const int64_t w = boxWidth;
  const int64_t h = boxHeight;
  penWidth = std::min(penWidth, kMaxPenWidth);
  // Points farther than this from the buffer can't mark it, nor can the
  // steps that join them to their neighbours.
  const int64_t reach = penWidth + 3;
  if (left - reach >= target.width || top - reach >= target.height || left + w + reach <= 0 ||
      top + h + reach <= 0)
    return;
  if (w == 1 && h == 1) {  // the pen's own dot
    drawWideLine(target, left, top, left, top, penWidth, colour);
    return;
  }
  if (w <= kExactLimit && h <= kExactLimit) {
    strokeWalk(target, left, top, w, h, penWidth, colour);
    return;
  }
  // Huge boxes: only rows within the pen's reach of the buffer can show.
  const int64_t firstRow = std::max<int64_t>(0, -top - reach);
  const int64_t lastRow = std::min(h, target.height - top + reach);
  const EllipseInsets insets(w, h, firstRow - 1, lastRow + 1);
  bool started = false;
  int64_t lastX = 0;
  int64_t lastY = 0;
  auto visit = [&](int64_t x, int64_t y) {
    if (started)
      drawWideLine(target, lastX, lastY, x, y, penWidth, colour);
    else
      drawWideLine(target, x, y, x, y, penWidth, colour);
    started = true;
    lastX = x;
    lastY = y;
  };
  // The outline points of one side of row k in the order the pen runs
  // through them going down the left side: the upper rows inward to
  // outward, the lower rows outward to inward. `mirror` gives the right side.
  auto visitRow = [&](int64_t k, bool mirror) {
    if (insets.empty(k)) return;
    const int64_t first = insets.left(k);
    const int64_t last = std::min(
        insets.right(k), std::max(first, std::max(insets.left(k - 1), insets.left(k + 1)) - 1));
    // Going up the right side, each row is run through the other way.
    const bool upper = (insets.left(k - 1) >= insets.left(k + 1)) != mirror;
    // Box columns whose pixels lie within reach of the buffer.
    int64_t low = mirror ? left + w - 1 - (target.width + reach - 1) : -reach - left;
    int64_t high = mirror ? left + w - 1 + reach : target.width + reach - 1 - left;
    low = std::max(low, first);
    high = std::min(high, last);
    if (low > high) {
      started = false;
      return;
    }
    // A run cut short is a break in the pen's path, far outside the buffer.
    if ((upper ? high : low) != (upper ? last : first)) started = false;
    for (int64_t i = 0; i <= high - low; ++i) {
      const int64_t x = upper ? high - i : low + i;
      visit(left + (mirror ? w - 1 - x : x), top + k);
    }
    if ((upper ? low : high) != (upper ? first : last)) started = false;
  };
  // Down the left side, then up the right side; both take in the whole
  // top and bottom rows, so the loop closes by itself.
  for (int64_t k = firstRow; k < lastRow; ++k) visitRow(k, false);
  for (int64_t k = lastRow - 1; k >= firstRow; --k) visitRow(k, true);
}
