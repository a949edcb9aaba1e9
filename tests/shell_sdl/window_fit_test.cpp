#include "shell/sdl/window_fit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kW = 384;
constexpr int32_t kH = 391;

struct ScaleCase {
  int32_t usableWidth;
  int32_t usableHeight;
  int32_t start;    // fits in 80% of the area
  int32_t largest;  // fits in the whole area
};

TEST(WindowFit, StartAndLargestScaleFromTheDisplay) {
  const ScaleCase cases[] = {
      {1280, 1024, 2, 2},  // 80%: 1024 x 819; 3 x 391 > 1024 for the whole
      {1600, 1200, 2, 3},  // 80%: 1280 x 960: 2 x 391 = 782, 3 x 391 = 1173 > 960
      {1920, 1080, 2, 2},  // height decides: 864 / 391
      {1920, 1200, 2, 3},
      {2560, 1440, 2, 3},  // 80% of 1440 is 1152, just under 3 x 391 = 1173
      {2560, 1467, 3, 3},  // 80% of 1467 is 1173.6: 3 x 391 fits
      {2560, 1466, 2, 3},  // 80% of 1466 is 1172.8: it does not
      {3840, 2160, 4, 5},
      {7680, 4320, 8, 11},
      {1200, 4000, 2, 3},  // width decides: 960 / 384
      {800, 600, 1, 1},    // smaller than 2x even whole
      {384, 391, 1, 1},    // exactly the machine: 1 fits the whole
      {300, 200, 1, 1},    // smaller than the machine: still 1
      {0, 0, 1, 1},
      {-5, 1000, 1, 1},
      {INT32_MAX, INT32_MAX, 4393828, 5492285},  // no overflow: (2^31 - 1) / 391, 80% of it
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.usableWidth << " x " << c.usableHeight);
    EXPECT_EQ(startScale(kW, kH, c.usableWidth, c.usableHeight), c.start);
    EXPECT_EQ(largestScale(kW, kH, c.usableWidth, c.usableHeight), c.largest);
  }
  // Content with no size never divides by zero.
  EXPECT_EQ(startScale(0, 0, 1600, 1200), 1);
  EXPECT_EQ(largestScale(0, 100, 1600, 1200), 1);
}

struct FitCase {
  int32_t windowWidth;
  int32_t windowHeight;
  Fit want;
};

TEST(WindowFit, ContentTakesTheLargestWholeScaleCentred) {
  const FitCase cases[] = {
      {384, 391, {1, {0, 0, 384, 391}}},
      {767, 781, {1, {191, 195, 384, 391}}},  // 1 pixel short of 2x on both axes
      {768, 782, {2, {0, 0, 768, 782}}},
      {768, 781, {1, {192, 195, 384, 391}}},  // one axis short is short
      {1152, 1173, {3, {0, 0, 1152, 1173}}},
      {1280, 1000, {2, {256, 109, 768, 782}}},
      {1600, 1200, {3, {224, 13, 1152, 1173}}},
      {1153, 1174, {3, {0, 0, 1152, 1173}}},  // an odd spare pixel goes right and below
      {4000, 800, {2, {1616, 9, 768, 782}}},  // a wide window: height decides
      // Smaller than the machine: 1:1, the top-left kept in view on that axis.
      {200, 500, {1, {0, 54, 384, 391}}},
      {500, 100, {1, {58, 0, 384, 391}}},
      {0, 0, {1, {0, 0, 384, 391}}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.windowWidth << " x " << c.windowHeight);
    const Fit fit = fitContent(kW, kH, c.windowWidth, c.windowHeight);
    EXPECT_EQ(fit.scale, c.want.scale);
    EXPECT_EQ(fit.content.x, c.want.content.x);
    EXPECT_EQ(fit.content.y, c.want.content.y);
    EXPECT_EQ(fit.content.width, c.want.content.width);
    EXPECT_EQ(fit.content.height, c.want.content.height);
  }
}

// A target filled with a marker, so pixels the copy must not touch show.
constexpr uint32_t kUntouched = 0xDEADBEEF;

struct Picture {
  std::vector<uint32_t> pixels;
  int32_t width;
  int32_t height;
  int32_t pitch;
  Picture(int32_t w, int32_t h, int32_t p) : pixels(size_t(p) * size_t(h), kUntouched) {
    width = w;
    height = h;
    pitch = p;
  }
  PixelRows rows() { return {pixels.data(), width, height, pitch}; }
  uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(pitch) + size_t(x)]; }
};

// A source whose every pixel names its place: 0x00YYXX (+1, so none is 0).
std::vector<uint32_t> namedSource(int32_t w, int32_t h) {
  std::vector<uint32_t> p(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) p[size_t(y * w + x)] = uint32_t((y << 8) | x) + 1;
  }
  return p;
}

struct CopyCase {
  const char* what;
  FitRect from;
  int32_t x;
  int32_t y;
  int32_t scale;
};

// Each target pixel is the source pixel whose block covers it, or untouched
// where no block does; checked against the definition, pixel by pixel.
TEST(WindowFit, ScaledCopyGivesSquareBlocksAndCutsAtEveryEdge) {
  constexpr int32_t kSrcW = 7;
  constexpr int32_t kSrcH = 5;
  const std::vector<uint32_t> src = namedSource(kSrcW, kSrcH);
  const ConstPixelRows source = {src.data(), kSrcW, kSrcH, kSrcW};
  const CopyCase cases[] = {
      {"1:1 inside", {0, 0, 7, 5}, 2, 1, 1},
      {"3x inside", {0, 0, 7, 5}, 1, 2, 3},
      {"a sub-rectangle at 2x", {2, 1, 3, 2}, 4, 3, 2},
      {"cut left and top (negative origin)", {0, 0, 7, 5}, -4, -5, 3},
      {"cut right and bottom", {0, 0, 7, 5}, 20, 14, 4},
      {"from reaches past the source", {5, 3, 10, 10}, 0, 0, 2},
      {"from starts before the source", {-2, -1, 5, 4}, 3, 3, 2},
      {"wholly outside the target", {0, 0, 7, 5}, 40, 0, 2},
      {"empty from", {3, 3, 0, 2}, 0, 0, 2},
      {"scale 0 draws nothing", {0, 0, 7, 5}, 0, 0, 0},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    Picture target(30, 20, 33);  // a pitch wider than the rows
    scalePixels(source, c.from, target.rows(), c.x, c.y, c.scale);
    int32_t drawn = 0;
    for (int32_t ty = 0; ty < target.height; ++ty) {
      for (int32_t tx = 0; tx < target.width; ++tx) {
        uint32_t want = kUntouched;
        if (c.scale >= 1 && tx >= c.x && ty >= c.y) {
          const int32_t sx = c.from.x + (tx - c.x) / c.scale;
          const int32_t sy = c.from.y + (ty - c.y) / c.scale;
          const bool inFrom = sx < c.from.x + c.from.width && sy < c.from.y + c.from.height;
          if (inFrom && sx >= 0 && sy >= 0 && sx < kSrcW && sy < kSrcH) {
            want = src[size_t(sy * kSrcW + sx)];
          }
        }
        if (want != kUntouched) ++drawn;
        ASSERT_EQ(target.at(tx, ty), want) << "at " << tx << "," << ty;
      }
      // The pitch's spare pixels are never written.
      for (int32_t tx = target.width; tx < target.pitch; ++tx)
        ASSERT_EQ(target.at(tx, ty), kUntouched);
    }
    if (c.x == 1 && c.scale == 3) {
      EXPECT_EQ(drawn, 21 * 15);  // the whole source, 3 x 3 blocks
    }
  }
}

TEST(WindowFit, ScaledCopyOfNothingLeavesTheTarget) {
  Picture target(4, 4, 4);
  scalePixels({}, {0, 0, 4, 4}, target.rows(), 0, 0, 1);
  for (uint32_t p : target.pixels) EXPECT_EQ(p, kUntouched);
  const std::vector<uint32_t> src = namedSource(2, 2);
  scalePixels({src.data(), 2, 2, 2}, {0, 0, 2, 2}, PixelRows{}, 0, 0, 1);  // no target: no crash
}

}  // namespace
