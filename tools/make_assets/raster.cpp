/*
 * Draws anti-aliased shapes into a Layer and turns the finished layer into bitmaps. The shape
 * helpers supply a bounding box and an inside test, and all of them end in fillShape, which counts
 * covered samples, asks the Paint for one colour per pixel and passes both to Layer::blend.
 * Blending accumulates, so later shapes lie over earlier ones. A finished layer leaves either
 * through toSpritePair, which cuts it to on-or-off transparency, or through flatten, which keeps
 * soft edges by mixing them into a background.
 */
#include "tools/make_assets/raster.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t clampByte(int32_t v) {
  return std::clamp(v, 0, 255);
}

int32_t roundToInt(double v) {
  // Floor after adding 0.5 sends halves upward for negative values too: -2.5 becomes -2, where a
  // plain cast of v + 0.5 would also shift other negatives.
  return static_cast<int32_t>(std::floor(v + 0.5));
}

double clamp01(double t) {
  return std::clamp(t, 0.0, 1.0);
}

// Squared distance from (px, py) to the segment (ax, ay)-(bx, by).
double segmentDistance2(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax;
  const double dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  // A segment of zero length keeps t at 0, so the distance is to its single point and strokeLine
  // draws a dot.
  double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
  t = clamp01(t);
  const double ex = px - (ax + t * dx);
  const double ey = py - (ay + t * dy);
  return ex * ex + ey * ey;
}

// Even-odd test: each edge crossed by a ray running from the sample towards larger x flips the
// result. Either winding direction works, and an empty list returns false.
bool insidePolygon(const std::vector<Point>& pts, double x, double y) {
  bool in = false;
  const size_t n = pts.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point& a = pts[i];
    const Point& b = pts[j];
    // One strict comparison for both ends counts a vertex lying exactly on the ray once, not
    // twice. It also skips horizontal edges, so the division below never has a zero divisor.
    if ((a.y > y) != (b.y > y)) {
      const double cross = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (x < cross) in = !in;
    }
  }
  return in;
}

void polygonBounds(const std::vector<Point>& pts, double& x0, double& y0, double& x1, double& y1) {
  // The box starts inside out so that the first point replaces all four limits.
  x0 = y0 = 1e9;
  x1 = y1 = -1e9;
  for (const Point& p : pts) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
}

}  // namespace

Rgb mix(Rgb c0, Rgb c1, double t) {
  // Only t is clamped here; channels outside 0..255 pass through until packRgb. Going from 10 to
  // 20 at t = 0.25 gives 12.5, rounded to 13.
  t = clamp01(t);
  return {roundToInt(c0.r + (c1.r - c0.r) * t), roundToInt(c0.g + (c1.g - c0.g) * t),
          roundToInt(c0.b + (c1.b - c0.b) * t)};
}

uint32_t packRgb(Rgb c) {
  // Clamping comes before the shifts, since an oversized channel would spill into its neighbour.
  // {255, 206, 64} packs to 0xFFCE40.
  return (static_cast<uint32_t>(clampByte(c.r)) << 16) |
         (static_cast<uint32_t>(clampByte(c.g)) << 8) | static_cast<uint32_t>(clampByte(c.b));
}

Rgb unpackRgb(uint32_t pixel) {
  return {static_cast<int32_t>((pixel >> 16) & 0xFF), static_cast<int32_t>((pixel >> 8) & 0xFF),
          static_cast<int32_t>(pixel & 0xFF)};
}

Paint solid(Rgb c) {
  return [c](double, double) { return c; };
}

Paint gradientY(double y0, Rgb c0, double y1, Rgb c1) {
  // y0 and y1 may run in either direction but must differ. Beyond them mix holds the end colours.
  return [=](double, double y) { return mix(c0, c1, (y - y0) / (y1 - y0)); };
}

Paint gradientX(double x0, Rgb c0, double x1, Rgb c1) {
  return [=](double x, double) { return mix(c0, c1, (x - x0) / (x1 - x0)); };
}

namespace {
// Brightness profile of a polished cylinder: 0 at the edges, 1 at the highlight,
// with a soft secondary reflection near the far edge.
double chromeProfile(double t, double highlight) {
  t = clamp01(t);
  // d is the distance from the highlight as a fraction of the side t lies on, so both edges reach
  // 1 however far off centre the highlight is. With highlight 0.3, t = 0.15 gives d = 0.5 and
  // brightness 0.75. The highlight must stay below 1, or t = 1 would divide zero by zero.
  double d = t < highlight ? (highlight - t) / highlight : (t - highlight) / (1.0 - highlight);
  double v = 1.0 - d * d;
  const double far = t - 0.86;
  // Adds at most 0.25 in a narrow band from about t = 0.79 to 0.93; the final clamp absorbs any
  // excess over 1.
  v += 0.25 * std::max(0.0, 1.0 - far * far * 200.0);
  return clamp01(v);
}
}  // namespace

Paint chromeX(double x0, double x1, double highlight, Rgb dark, Rgb light) {
  return [=](double x, double) {
    return mix(dark, light, chromeProfile((x - x0) / (x1 - x0), highlight));
  };
}

Paint chromeY(double y0, double y1, double highlight, Rgb dark, Rgb light) {
  return [=](double, double y) {
    return mix(dark, light, chromeProfile((y - y0) / (y1 - y0), highlight));
  };
}

Paint sphere(double lx, double ly, double r, Rgb light, Rgb dark) {
  return [=](double x, double y) {
    const double dx = x - lx;
    const double dy = y - ly;
    return mix(light, dark, std::sqrt(dx * dx + dy * dy) / r);
  };
}

Layer::Layer(int32_t w, int32_t h)
    : width(w),
      height(h),
      color(static_cast<size_t>(w) * static_cast<size_t>(h), 0),
      alpha(static_cast<size_t>(w) * static_cast<size_t>(h), 0) {}

void Layer::blend(int32_t x, int32_t y, Rgb c, int32_t a) {
  // Dropping a <= 0 also keeps wSum above zero for the divisions below. Off-layer pixels are
  // ignored, so callers need not clip.
  if (a <= 0 || x < 0 || y < 0 || x >= width || y >= height) return;
  a = std::min(a, 255);
  const size_t i = index(x, y);
  const int32_t da = alpha[i];
  const Rgb d = unpackRgb(color[i]);
  // Straight-alpha "over": weights a*255 for the new colour, da*(255-a) for the old.
  const int64_t wNew = int64_t{a} * 255;
  // An untouched pixel has da = 0 and thus no weight, so its initial black never tints the new
  // colour. White at a = 128 over opaque black gives weights 32640 and 32385, channel value 128
  // and alpha 255.
  const int64_t wOld = int64_t{da} * (255 - a);
  const int64_t wSum = wNew + wOld;
  auto channel = [&](int32_t s, int32_t o) {
    return static_cast<int32_t>((s * wNew + o * wOld + wSum / 2) / wSum);
  };
  color[i] = packRgb({channel(c.r, d.r), channel(c.g, d.g), channel(c.b, d.b)});
  alpha[i] = static_cast<uint8_t>((wSum + 127) / 255);
}

void fillShape(Layer& layer, double x0, double y0, double x1, double y1, const Inside& inside,
               const Paint& paint, int32_t opacity) {
  // Floor and ceil keep pixels that the box covers only in part. A box wholly off the layer leaves
  // an empty loop range.
  const int32_t px0 = std::max(0, static_cast<int32_t>(std::floor(x0)));
  const int32_t py0 = std::max(0, static_cast<int32_t>(std::floor(y0)));
  const int32_t px1 = std::min(layer.width, static_cast<int32_t>(std::ceil(x1)));
  const int32_t py1 = std::min(layer.height, static_cast<int32_t>(std::ceil(y1)));
  for (int32_t y = py0; y < py1; ++y) {
    for (int32_t x = px0; x < px1; ++x) {
      int32_t hits = 0;
      for (int32_t sy = 0; sy < 4; ++sy) {
        for (int32_t sx = 0; sx < 4; ++sx) {
          // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel, symmetric about its centre.
          if (inside(x + (2 * sx + 1) / 8.0, y + (2 * sy + 1) / 8.0)) ++hits;
        }
      }
      if (hits == 0) continue;
      // The paint is asked at the pixel centre even if the shape misses that point. Adding 8
      // rounds the sixteenths: 8 hits at opacity 255 give 128, and 16 hits give 255.
      layer.blend(x, y, paint(x + 0.5, y + 0.5), (opacity * hits + 8) / 16);
    }
  }
}

void fillRect(Layer& layer, double x0, double y0, double x1, double y1, const Paint& paint,
              int32_t opacity) {
  fillShape(
      layer, x0, y0, x1, y1,
      [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, paint, opacity);
}

void fillRoundRect(Layer& layer, double x0, double y0, double x1, double y1, double radius,
                   const Paint& paint, int32_t opacity) {
  fillShape(
      layer, x0, y0, x1, y1,
      [=](double x, double y) {
        if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
        // The nearest point of the box shrunk by the radius: along the straight sides one
        // difference is zero, and only corners are rounded. With a 10 x 10 box and radius 3, (1,
        // 1) is inside (8 <= 9) and (0.5, 0.5) is not (12.5). The radius must not exceed half the
        // shorter side, because std::clamp needs ordered limits.
        const double cx = std::clamp(x, x0 + radius, x1 - radius);
        const double cy = std::clamp(y, y0 + radius, y1 - radius);
        const double dx = x - cx;
        const double dy = y - cy;
        return dx * dx + dy * dy <= radius * radius;
      },
      paint, opacity);
}

void fillEllipse(Layer& layer, double cx, double cy, double rx, double ry, const Paint& paint,
                 int32_t opacity) {
  fillShape(
      layer, cx - rx, cy - ry, cx + rx, cy + ry,
      [=](double x, double y) {
        const double dx = (x - cx) / rx;
        const double dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
      },
      paint, opacity);
}

void fillRing(Layer& layer, double cx, double cy, double innerRadius, double outerRadius,
              const Paint& paint, int32_t opacity) {
  fillShape(
      layer, cx - outerRadius, cy - outerRadius, cx + outerRadius, cy + outerRadius,
      [=](double x, double y) {
        const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d2 <= outerRadius * outerRadius && d2 >= innerRadius * innerRadius;
      },
      paint, opacity);
}

void fillPolygon(Layer& layer, const std::vector<Point>& points, const Paint& paint,
                 int32_t opacity) {
  if (points.size() < 3) return;
  double x0, y0, x1, y1;
  polygonBounds(points, x0, y0, x1, y1);
  // Capturing the points by reference is enough, because fillShape finishes with the test before
  // it returns.
  fillShape(
      layer, x0, y0, x1, y1, [&](double x, double y) { return insidePolygon(points, x, y); }, paint,
      opacity);
}

void strokeLine(Layer& layer, double x0, double y0, double x1, double y1, double width,
                const Paint& paint, int32_t opacity) {
  // The box is widened by r on every side, or the round ends would be cut off.
  const double r = width / 2;
  fillShape(
      layer, std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r,
      [=](double x, double y) { return segmentDistance2(x, y, x0, y0, x1, y1) <= r * r; }, paint,
      opacity);
}

void fillStar(Layer& layer, double cx, double cy, double outerRadius, const Paint& paint,
              int32_t opacity) {
  // Unit star points (cosines and sines of the multiples of 36 degrees from the top).
  static const double kOuter[5][2] = {{0.0, -1.0},
                                      {0.9510565163, -0.3090169944},
                                      {0.5877852523, 0.8090169944},
                                      {-0.5877852523, 0.8090169944},
                                      {-0.9510565163, -0.3090169944}};
  const double inner = outerRadius * 0.382;
  std::vector<Point> pts;
  for (int32_t i = 0; i < 5; ++i) {
    pts.push_back({cx + kOuter[i][0] * outerRadius, cy + kOuter[i][1] * outerRadius});
    // The inner vertex between point i and i+1 lies opposite point i+3.
    const double* opposite = kOuter[(i + 3) % 5];
    // For i = 0 the opposite point is (-0.588, 0.809); negated, it points up and right, halfway
    // between points 0 and 1. Outer and inner vertices must alternate for the outline to form a
    // star.
    pts.push_back({cx - opposite[0] * inner, cy - opposite[1] * inner});
  }
  fillPolygon(layer, pts, paint, opacity);
}

void fillGlint(Layer& layer, double cx, double cy, double radius, const Paint& paint,
               int32_t opacity) {
  const double w = radius * 0.22;
  const std::vector<Point> pts = {{cx, cy - radius}, {cx + w, cy - w},  {cx + radius, cy},
                                  {cx + w, cy + w},  {cx, cy + radius}, {cx - w, cy + w},
                                  {cx - radius, cy}, {cx - w, cy - w}};
  fillPolygon(layer, pts, paint, opacity);
}

SpritePair toSpritePair(const Layer& layer, Rgb matte) {
  SpritePair pair{Bitmap(layer.width, layer.height, 0xFFFFFF),
                  Bitmap(layer.width, layer.height, 0)};
  for (int32_t y = 0; y < layer.height; ++y) {
    for (int32_t x = 0; x < layer.width; ++x) {
      const int32_t a = layer.alphaAt(x, y);
      // Transparent pixels keep the initial white image and black mask, with which (D | mask) &
      // image leaves the destination unchanged. Opaque pixels get a white mask, so the same rule
      // yields the image colour.
      if (a < 128) continue;
      // The pair has no partial transparency, so a soft edge pixel keeps a share of the matte,
      // nearly half of it at a = 128.
      const Rgb c = mix(matte, layer.colorAt(x, y), a / 255.0);
      pair.image.at(x, y) = packRgb(c);
      pair.mask.at(x, y) = 0xFFFFFF;
    }
  }
  return pair;
}

Bitmap flatten(const Layer& layer, Rgb background) {
  Bitmap out(layer.width, layer.height);
  for (int32_t y = 0; y < layer.height; ++y) {
    for (int32_t x = 0; x < layer.width; ++x) {
      out.at(x, y) = packRgb(mix(background, layer.colorAt(x, y), layer.alphaAt(x, y) / 255.0));
    }
  }
  return out;
}

int32_t Noise::next(int32_t n) {
  // Unsigned wrap-around supplies the modulus. The result comes from the upper 16 bits, as the low
  // bits of such a generator repeat quickly. n must be positive. Seed 1 gives state 1103527590,
  // shifted 16838, hence 8 for n = 10.
  state = state * 1103515245u + 12345u;
  return static_cast<int32_t>((state >> 16) % static_cast<uint32_t>(n));
}
