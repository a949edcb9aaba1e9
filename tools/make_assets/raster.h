// Anti-aliased drawing into an RGBA layer, with only integer arithmetic and
// doubles under + - * / and sqrt, so every pixel is the same on every
// platform. A pixel's coverage is counted over 4 x 4 sample points.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "graphics/bitmap.h"

struct Rgb {
  int32_t r = 0;
  int32_t g = 0;
  int32_t b = 0;
};

// c0 at t = 0 to c1 at t = 1, t clamped.
Rgb mix(Rgb c0, Rgb c1, double t);
uint32_t packRgb(Rgb c);
Rgb unpackRgb(uint32_t pixel);

// A paint gives the colour at a pixel centre.
using Paint = std::function<Rgb(double x, double y)>;
Paint solid(Rgb c);
// A linear gradient along y (or x) from c0 at p0 to c1 at p1.
Paint gradientY(double y0, Rgb c0, double y1, Rgb c1);
Paint gradientX(double x0, Rgb c0, double x1, Rgb c1);
// Polished metal across x: dark at the edges, a bright band at `highlight` (0..1).
Paint chromeX(double x0, double x1, double highlight, Rgb dark, Rgb light);
Paint chromeY(double y0, double y1, double highlight, Rgb dark, Rgb light);
// A lit sphere: light at (lx, ly), dark at distance r from it.
Paint sphere(double lx, double ly, double r, Rgb light, Rgb dark);

using Inside = std::function<bool(double x, double y)>;

struct Point {
  double x = 0;
  double y = 0;
};

// A picture being drawn: straight (not premultiplied) colour plus coverage.
struct Layer {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> color;
  std::vector<uint8_t> alpha;

  Layer(int32_t w, int32_t h);
  // Lays colour c over the pixel with opacity a (0..255).
  void blend(int32_t x, int32_t y, Rgb c, int32_t a);
  uint8_t alphaAt(int32_t x, int32_t y) const { return alpha[index(x, y)]; }
  Rgb colorAt(int32_t x, int32_t y) const { return unpackRgb(color[index(x, y)]); }
  size_t index(int32_t x, int32_t y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
  }
};

// Fills the shape within the box [x0, x1) x [y0, y1) (pixel bounds, clipped),
// each pixel with its sample coverage times `opacity`.
void fillShape(Layer& layer, double x0, double y0, double x1, double y1, const Inside& inside,
               const Paint& paint, int32_t opacity = 255);

void fillRect(Layer& layer, double x0, double y0, double x1, double y1, const Paint& paint,
              int32_t opacity = 255);
void fillRoundRect(Layer& layer, double x0, double y0, double x1, double y1, double radius,
                   const Paint& paint, int32_t opacity = 255);
void fillEllipse(Layer& layer, double cx, double cy, double rx, double ry, const Paint& paint,
                 int32_t opacity = 255);
void fillRing(Layer& layer, double cx, double cy, double innerRadius, double outerRadius,
              const Paint& paint, int32_t opacity = 255);
void fillPolygon(Layer& layer, const std::vector<Point>& points, const Paint& paint,
                 int32_t opacity = 255);
// A segment with round ends, `width` across.
void strokeLine(Layer& layer, double x0, double y0, double x1, double y1, double width,
                const Paint& paint, int32_t opacity = 255);
// A five-pointed star, one point straight up.
void fillStar(Layer& layer, double cx, double cy, double outerRadius, const Paint& paint,
              int32_t opacity = 255);
// A four-pointed glint (a sparkle).
void fillGlint(Layer& layer, double cx, double cy, double radius, const Paint& paint,
               int32_t opacity = 255);

// The sprite pair: a pixel at least half covered is opaque (mask white,
// image its colour laid over `matte`), any other is transparent (mask black,
// image white).
struct SpritePair {
  Bitmap image;
  Bitmap mask;
};
SpritePair toSpritePair(const Layer& layer, Rgb matte);
// The layer laid over a solid background: an opaque picture.
Bitmap flatten(const Layer& layer, Rgb background);

// A small integer noise source for textures: the same sequence on every run.
struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed) {}
  // 0 .. n-1
  int32_t next(int32_t n);
};
