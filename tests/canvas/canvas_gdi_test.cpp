// Every case GDI was measured on (tests/gdi_probe, run under Wine) is drawn
// on a Canvas and must give the same pixels, everywhere in the buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "graphics/canvas.h"

namespace {

const std::string kFixtureDir = ZELVORA_CANVAS_FIXTURES;

// Wine's GDI fills the inside of an ellipse whose inner part has (almost) no
// width, such as a box 3 wide, as a degenerate polygon, and that fill can
// leak brush-coloured spans out to the right of the figure, well outside its
// box; where and how far depends on the box's position, not on its shape.
// Such leaked pixels, outside the box of every step grown by its pen, are not
// compared; the canvas must leave them as background.
struct LeakRule {
  struct Box {
    int64_t left, top, right, bottom;  // inclusive
  };
  std::vector<Box> reach;
  std::set<uint32_t> ellipseBrushes;

  explicit LeakRule(const FixtureCase& fixture) {
    int64_t pen = 1;
    uint32_t brush = 0;
    for (const FixtureStep& step : fixture.steps) {
      const std::vector<int32_t>& a = step.args;
      auto low8 = [](int32_t v) { return static_cast<uint32_t>(v) & 0xFF; };
      if (step.kind == "pen") pen = std::max<int64_t>(a[0], 1);
      if (step.kind == "brush") brush = low8(a[0]) << 16 | low8(a[1]) << 8 | low8(a[2]);
      if (step.kind == "ellipse") ellipseBrushes.insert(brush);
      if (step.kind == "pen" || step.kind == "brush") continue;
      // A rectangle or ellipse leaves out its right and bottom edges; a wide
      // pen reaches half its width beyond the shape.
      const int64_t shut = (step.kind == "rect" || step.kind == "ellipse") ? 1 : 0;
      const int64_t grow = pen / 2;
      reach.push_back({std::min(a[0], a[2]) - grow, std::min(a[1], a[3]) - grow,
                       std::max(a[0], a[2]) - shut + grow, std::max(a[1], a[3]) - shut + grow});
    }
  }
  bool leaked(int32_t x, int32_t y, uint32_t gdiPixel) const {
    if (ellipseBrushes.count(gdiPixel) == 0) return false;
    for (const Box& b : reach)
      if (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom) return false;
    return true;
  }
};

std::string hexPixel(uint32_t p) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(p));
  return text;
}

// The first pixel (in row order) where the canvas differs from GDI, or "";
// counts the leaked pixels passed over in `leaks`.
std::string firstDifference(const FixtureCase& fixture, const Canvas& canvas, int& leaks) {
  const LeakRule rule(fixture);
  for (int32_t y = 0; y < fixture.height; ++y)
    for (int32_t x = 0; x < fixture.width; ++x) {
      uint32_t want = fixture.expected[static_cast<size_t>(y) * fixture.width + x];
      const uint32_t got = canvas.pixelAt(x, y);
      if (rule.leaked(x, y, want)) {
        ++leaks;
        want = kFixtureBackground;
      }
      if (got != want)
        return "(" + std::to_string(x) + "," + std::to_string(y) + ") is " + hexPixel(got) +
               ", GDI gives " + hexPixel(want);
    }
  return "";
}

class GdiFixtures : public testing::TestWithParam<const char*> {};

TEST_P(GdiFixtures, CanvasGivesGdiPixels) {
  const std::string path = kFixtureDir + "/" + GetParam() + ".txt";
  std::vector<FixtureCase> cases;
  std::string error;
  ASSERT_TRUE(readFixtures(path, cases, error)) << error;
  ASSERT_FALSE(cases.empty()) << path << ": no cases";
  int failed = 0;
  int leakyCases = 0;
  for (const FixtureCase& fixture : cases) {
    Canvas canvas;
    canvas.attachBuffer(fixture.width, fixture.height);
    std::fill(canvas.pixels, canvas.pixels + fixture.width * fixture.height, kFixtureBackground);
    replaySteps(fixture, canvas);
    int leaks = 0;
    const std::string difference = firstDifference(fixture, canvas, leaks);
    if (leaks > 0) ++leakyCases;
    if (!difference.empty()) {
      ++failed;
      ADD_FAILURE() << path << ":" << fixture.line << ": case " << fixture.name << ": "
                    << difference;
    }
  }
  RecordProperty("cases", static_cast<int>(cases.size()));
  std::printf("%s: %zu cases, %d differ, %d with leaked fill outside the figure\n", GetParam(),
              cases.size(), failed, leakyCases);
}

INSTANTIATE_TEST_SUITE_P(Measured, GdiFixtures,
                         testing::Values("game", "rect", "ellipse", "line", "slope", "grid",
                                         "clip"),
                         [](const testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param);
                         });

// The fixture reader names the file and line of what it can't read.
TEST(GdiFixtureReader, ReportsFileAndLine) {
  const std::string path = testing::TempDir() + "canvas_bad_fixture.txt";
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("case x 4 4\npen 1 2 3\nend\n", file);
  std::fclose(file);
  std::vector<FixtureCase> cases;
  std::string error;
  EXPECT_FALSE(readFixtures(path, cases, error));
  EXPECT_EQ(error, path + ":2: 'pen' needs 4 integers");
  EXPECT_FALSE(readFixtures(path + ".missing", cases, error));
  std::remove(path.c_str());
}

}  // namespace
