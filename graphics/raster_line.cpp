// Lines with thin and wide pens, as GDI draws them (see raster.h).
#include <algorithm>
#include <cmath>

#include "graphics/raster.h"

namespace {

__extension__ typedef __int128 Wide;

// Rounds num / den up (den > 0).
Wide ceilDiv(Wide num, Wide den) {
  Wide q = num / den;
  if (num % den != 0 && num > 0) ++q;
  return q;
}

int64_t clampToInt64(Wide v) {
  constexpr Wide kLimit = Wide{1} << 62;
  return static_cast<int64_t>(std::clamp(v, -kLimit, kLimit));
}

// The minor coordinate of step i of n along a line that moves `delta` on
// the minor axis: the exact value rounded to nearest, halves downward.
int64_t minorAt(int64_t start, int64_t delta, int64_t i, int64_t n) {
  return start + clampToInt64(ceilDiv(Wide{2} * delta * i - n, Wide{2} * n));
}

// The steps i in [0, n) whose major coordinate start + sign * i lies in
// [0, size).
void visibleSteps(int64_t start, int64_t sign, int64_t n, int64_t size, int64_t& first,
                  int64_t& last) {
  if (sign > 0) {
    first = std::max<int64_t>(0, -start);
    last = std::min<int64_t>(n, size - start);
  } else {
    first = std::max<int64_t>(0, start - size + 1);
    last = std::min<int64_t>(n, start + 1);
  }
}

// One row of the quadrilateral's region: where the scan line y meets the
// edges, each crossing rounded up; pixels run from one crossing to the next.
struct Point {
  int64_t x;
  int64_t y;
};

void fillQuadRow(const RasterTarget& target, const Point (&quad)[4], int64_t y, uint32_t colour) {
  int64_t crossings[4];
  int count = 0;
  for (int i = 0; i < 4; ++i) {
    const Point& a = quad[i];
    const Point& b = quad[(i + 1) % 4];
    if (a.y == b.y || y < std::min(a.y, b.y) || y >= std::max(a.y, b.y)) continue;
    Wide num = Wide{a.x} * (b.y - a.y) + Wide{y - a.y} * (b.x - a.x);
    Wide den = b.y - a.y;
    if (den < 0) {
      num = -num;
      den = -den;
    }
    crossings[count++] = clampToInt64(ceilDiv(num, den));
  }
  // At most four crossings: an insertion sort (GCC 12 misreads the bounds of
  // std::sort on so small an array).
  for (int i = 1; i < count; ++i) {
    for (int j = i; j > 0 && crossings[j - 1] > crossings[j]; --j)
      std::swap(crossings[j - 1], crossings[j]);
  }
  for (int i = 0; i + 1 < count; i += 2)
    fillSpan(target, y, crossings[i], crossings[i + 1], colour);
}

int64_t roundHalfUp(double v) {
  return static_cast<int64_t>(std::floor(v + 0.5));
}
int64_t roundAway(double v) {
  return static_cast<int64_t>(v > 0 ? std::ceil(v) : std::floor(v));
}

}  // namespace

void fillSpan(const RasterTarget& target, int64_t y, int64_t x0, int64_t x1, uint32_t colour) {
  if (y < 0 || y >= target.height) return;
  x0 = std::max<int64_t>(x0, 0);
  x1 = std::min(x1, target.width);
  if (x0 >= x1) return;
  std::fill(target.pixels + y * target.width + x0, target.pixels + y * target.width + x1, colour);
}

void drawThinLine(const RasterTarget& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                  uint32_t colour) {
  const int64_t dx = x2 - x1;
  const int64_t dy = y2 - y1;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const int64_t n = xMajor ? std::abs(dx) : std::abs(dy);
  if (n == 0) return;  // the end point is never drawn, so nothing is
  int64_t first = 0;
  int64_t last = 0;
  if (xMajor) {
    const int64_t sign = dx > 0 ? 1 : -1;
    visibleSteps(x1, sign, n, target.width, first, last);
    for (int64_t i = first; i < last; ++i) {
      const int64_t y = minorAt(y1, dy, i, n);
      if (y >= 0 && y < target.height) target.pixels[y * target.width + x1 + sign * i] = colour;
    }
  } else {
    const int64_t sign = dy > 0 ? 1 : -1;
    visibleSteps(y1, sign, n, target.height, first, last);
    for (int64_t i = first; i < last; ++i) {
      const int64_t x = minorAt(x1, dx, i, n);
      if (x >= 0 && x < target.width) target.pixels[(y1 + sign * i) * target.width + x] = colour;
    }
  }
}

void drawWideLine(const RasterTarget& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                  int64_t penWidth, uint32_t colour) {
  penWidth = std::min(penWidth, kMaxPenWidth);
  // The segment is laid out from its upper end point.
  if (y2 < y1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int64_t capOffset = penWidth / 2;
  drawEllipseRegion(target, x1 - capOffset, y1 - capOffset, penWidth, penWidth, colour, colour);
  drawEllipseRegion(target, x2 - capOffset, y2 - capOffset, penWidth, penWidth, colour, colour);
  const double dx = static_cast<double>(x2 - x1);
  const double dy = static_cast<double>(y2 - y1);
  const double length = std::hypot(dx, dy);
  if (length == 0) return;
  // Half the pen across the segment, rounded to whole pixels on one side;
  // the other side lies one whole pen width (rounded outward) beyond it.
  const double halfWidth = static_cast<double>(penWidth) / 2;
  const double normalX = -dy * halfWidth / length;
  const double normalY = dx * halfWidth / length;
  const int64_t ax = roundHalfUp(normalX);
  const int64_t ay = roundHalfUp(normalY);
  const int64_t bx = ax - roundAway(2 * normalX);
  const int64_t by = ay - roundAway(2 * normalY);
  const Point quad[4] = {
      {x1 + ax, y1 + ay}, {x2 + ax, y2 + ay}, {x2 + bx, y2 + by}, {x1 + bx, y1 + by}};
  int64_t top = quad[0].y;
  int64_t bottom = quad[0].y;
  for (const Point& p : quad) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  top = std::max<int64_t>(top, 0);
  bottom = std::min(bottom, target.height);
  for (int64_t y = top; y < bottom; ++y) fillQuadRow(target, quad, y, colour);
}

void drawPenLine(const RasterTarget& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                 int64_t penWidth, uint32_t colour) {
  if (penWidth <= 1)
    drawThinLine(target, x1, y1, x2, y2, colour);
  else
    drawWideLine(target, x1, y1, x2, y2, penWidth, colour);
}
