// clearBlack clears only what was drawn since the last clear: after any
// drawing the buffer must still come out wholly black, and every frame must
// equal one drawn on a buffer cleared in full. In the Windows build the same
// holds for a canvas drawn through a memory DC, as the Win32 program's is,
// where the HUD text is GDI's TextOutA straight into the back buffer.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "graphics/gdi_dib.h"
#include "graphics/text_gdi.h"
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/sprite_cache.h"
#include "machine/insertion.h"
#include "tests/machine/machine_test_support.h"
#include "tests/reference/game_tick.h"

namespace {

bool allBlack(const Canvas& c) {
  return std::all_of(c.pixels, c.pixels + c.width * c.height, [](uint32_t p) { return p == 0; });
}

// A canvas with memory of its own, or (Windows only) a 32-bit top-down DIB
// section selected into a memory DC, so that text goes through that DC.
class TestSurface {
 public:
  TestSurface(int32_t width, int32_t height, bool throughDc) {
#ifdef _WIN32
    if (throughDc) {
      dc = CreateCompatibleDC(nullptr);
      void* bits = nullptr;
      bitmap = createTopDownDib(dc, width, height, bits);
      if (dc != nullptr && bitmap != nullptr && bits != nullptr) {
        old = SelectObject(dc, bitmap);
        canvas.attachExternal(static_cast<uint32_t*>(bits), width, height);
        setTextDc(canvas, dc);
        drawsThroughDc = true;
        return;
      }
    }
#else
    (void)throughDc;
#endif
    canvas.attachBuffer(width, height);
  }
  ~TestSurface() {
#ifdef _WIN32
    if (drawsThroughDc) setTextDc(canvas, nullptr);
    if (dc != nullptr && old != nullptr) SelectObject(dc, old);
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (dc != nullptr) DeleteDC(dc);
#endif
  }
  TestSurface(const TestSurface&) = delete;
  TestSurface& operator=(const TestSurface&) = delete;

  bool throughDc() const {
    return drawsThroughDc;
  }

  Canvas canvas;

 private:
  bool drawsThroughDc = false;
#ifdef _WIN32
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
#endif
};

// The surfaces this build can draw on: memory alone everywhere, and a memory
// DC where GDI draws the text.
std::vector<bool> surfaceKinds() {
#ifdef _WIN32
  return {false, true};
#else
  return {false};
#endif
}

std::string kindName(bool throughDc) {
  return throughDc ? "through a memory DC" : "in memory";
}

bool sameFrame(const Canvas& a, const Canvas& b) {
  return std::equal(a.pixels, a.pixels + a.width * a.height, b.pixels);
}

// The first row and column where two frames differ, for the failure message.
std::string firstDifference(const Canvas& a, const Canvas& b) {
  for (int32_t y = 0; y < a.height; ++y) {
    for (int32_t x = 0; x < a.width; ++x) {
      if (a.pixelAt(x, y) != b.pixelAt(x, y)) {
        return "first at " + std::to_string(x) + "," + std::to_string(y);
      }
    }
  }
  return "none";
}

// Runs the test body in the build's asset folder, so that sprites are drawn
// from the real bitmaps where the build made them (else they draw nothing).
class InAssetFolder {
 public:
  InAssetFolder() {
    previous = std::filesystem::current_path();
    std::filesystem::current_path(ZELVORA_BUILD_ASSETS, ec);
  }
  ~InAssetFolder() { std::filesystem::current_path(previous, ec); }
  InAssetFolder(const InAssetFolder&) = delete;
  InAssetFolder& operator=(const InAssetFolder&) = delete;

 private:
  std::filesystem::path previous;
  std::error_code ec;
};

}  // namespace

TEST(PartialClear, EveryKindOfDrawingIsCleared) {
  for (const bool throughDc : surfaceKinds()) {
    SCOPED_TRACE(kindName(throughDc));
    TestSurface surface(300, 200, throughDc);
    ASSERT_EQ(surface.throughDc(), throughDc);
    Canvas& c = surface.canvas;
    c.clearBlack();
    c.setPen(3, 255, 255, 0);
    c.setBrush(0, 255, 0);
    c.drawRect(-5, -5, 20, 20);
    c.drawEllipse(280, 190, 320, 230);
    c.drawLine(150, -40, 170, 60);
    c.drawLine(0, 199, 299, 199);
    c.drawGrid(40, 40, 100, 100, 3, 3);
    c.setTextStyle(16, 255, 255, 255);
    c.drawText(-3, 180, "Zelvora 10\x96\x87");
    c.drawText(290, 100, "WW");
    ASSERT_FALSE(allBlack(c));
    c.clearBlack();
    EXPECT_TRUE(allBlack(c));

    // Text alone, at the HUD's place and sizes, wide and double-byte.
    c.setTextStyle(14, 255, 255, 255);
    c.drawText(5, 10, "Zelvora");
    c.setTextStyle(16, 255, 255, 255);
    c.drawText(5, 50, "2147483647\x96\x87");
    ASSERT_FALSE(allBlack(c));
    c.clearBlack();
    EXPECT_TRUE(allBlack(c));

    // Pixels written directly count only once said so.
    c.pixels[5] = 0xFFFFFF;
    c.markAllDrawn();
    c.clearBlack();
    EXPECT_TRUE(allBlack(c));
    c.clearWhite();
    c.clearBlack();
    EXPECT_TRUE(allBlack(c));
  }
}

// Marked boxes of every shape a band of rows can get wrong (across a band's
// edge, two apart in one band, in the short last band, reaching past the
// buffer), cleared around a kept box: every pixel outside the kept box comes
// out black and the kept box keeps its pixels.
TEST(PartialClear, ClearAroundAKeptBoxClearsEveryMarkedPixel) {
  struct Box {
    int32_t left, top, right, bottom;
  };
  struct Case {
    const char* name;
    std::vector<Box> marked;
  };
  const Box keep{60, 20, 240, 170};
  const std::vector<Case> cases = {
      {"one row on each side of a band edge", {{10, 15, 20, 17}}},
      {"two boxes far apart in one band", {{0, 3, 5, 9}, {290, 5, 300, 12}}},
      {"the short last band", {{100, 190, 140, 200}}},
      {"every band at once", {{0, 0, 300, 200}}},
      {"past every edge of the buffer", {{-20, -20, 8, 8}, {295, 195, 330, 240}}},
      {"left and right of the kept box", {{30, 40, 70, 60}, {230, 150, 260, 180}}},
      {"inside the kept box only", {{100, 50, 120, 90}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Canvas c;
    c.attachBuffer(300, 200);
    c.clearBlack();
    for (const Box& box : test.marked) {
      for (int32_t y = std::max(box.top, 0); y < std::min(box.bottom, c.height); ++y) {
        for (int32_t x = std::max(box.left, 0); x < std::min(box.right, c.width); ++x) {
          c.pixels[y * c.width + x] = 0xFFFFFF;
        }
      }
      c.markDrawn(box.left, box.top, box.right, box.bottom);
    }
    std::vector<uint32_t> kept;
    for (int32_t y = keep.top; y < keep.bottom; ++y) {
      for (int32_t x = keep.left; x < keep.right; ++x) kept.push_back(c.pixelAt(x, y));
    }
    c.clearBlackAround(keep.left, keep.top, keep.right, keep.bottom);
    size_t at = 0;
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = 0; x < c.width; ++x) {
        const bool inKept = x >= keep.left && x < keep.right && y >= keep.top && y < keep.bottom;
        if (inKept) {
          ASSERT_EQ(c.pixelAt(x, y), kept[at++]) << x << "," << y;
        } else {
          ASSERT_EQ(c.pixelAt(x, y), 0u) << x << "," << y;
        }
      }
    }
    // A mark after the clear counts from nothing drawn again.
    c.pixels[c.width * 199 + 299] = 0xFFFFFF;
    c.markDrawn(299, 199, 300, 200);
    c.clearBlack();
    EXPECT_EQ(c.pixelAt(299, 199), 0u);
  }
}

TEST(PartialClear, FramesEqualFullyClearedFrames) {
  const InAssetFolder assets;
  for (const bool throughDc : surfaceKinds()) {
    SCOPED_TRACE(kindName(throughDc));
    // A busy machine: drops, a shower, a magic and a clean event.
    auto a = emptyMachine();
    setupMachine(*a);
    a->credits = 1000;
    auto b = std::make_unique<MachineState>(*a);
    TestSurface partial(1200, 800, throughDc);
    TestSurface full(1200, 800, throughDc);
    for (int32_t n = 1; n <= 240; ++n) {
      full.canvas.markAllDrawn();
      {
        const SpriteFrame frame;
        tick(*a, partial.canvas, testOutput());
      }
      {
        const SpriteFrame frame;
        tick(*b, full.canvas, testOutput());
      }
      ASSERT_TRUE(sameFrame(partial.canvas, full.canvas))
          << "tick " << n << ": " << firstDifference(partial.canvas, full.canvas);
      if (n % 3 == 0) {
        dropCoin(*a, n % 2 ? kVkLeft : kVkRight, testOutput());
        dropCoin(*b, n % 2 ? kVkLeft : kVkRight, testOutput());
      }
      if (n == 100) a->showerCoins = b->showerCoins = 300;
      if (n == 120) a->magicPending = b->magicPending = 1;
      if (n == 140) a->cleanPending = b->cleanPending = 1;
    }
  }
}

// The HUD's credits text changes between two frames: the second frame holds
// no ink of the first one's text, whether the new text is narrower, wider or
// the same width.
TEST(PartialClear, HudTextOfTheFrameBeforeLeavesNoInk) {
  const InAssetFolder assets;
  const struct {
    int32_t before;
    int32_t after;
  } changes[] = {
      {10, 9}, {9, 10}, {1000, 7}, {18, 11}, {2147483647, 0}, {0, 2147483647}, {-5, 5},
  };
  for (const bool throughDc : surfaceKinds()) {
    for (const auto& change : changes) {
      SCOPED_TRACE(kindName(throughDc) + ", credits " + std::to_string(change.before) + " then " +
                   std::to_string(change.after));
      auto a = emptyMachine();
      setupMachine(*a);
      a->credits = change.before;
      auto b = std::make_unique<MachineState>(*a);
      TestSurface partial(1200, 800, throughDc);
      TestSurface full(1200, 800, throughDc);
      full.canvas.markAllDrawn();
      {
        const SpriteFrame frame;
        tick(*a, partial.canvas, testOutput());
      }
      {
        const SpriteFrame frame;
        tick(*b, full.canvas, testOutput());
      }
      ASSERT_TRUE(sameFrame(partial.canvas, full.canvas));
      a->credits = b->credits = change.after;
      full.canvas.markAllDrawn();
      {
        const SpriteFrame frame;
        tick(*a, partial.canvas, testOutput());
      }
      {
        const SpriteFrame frame;
        tick(*b, full.canvas, testOutput());
      }
      EXPECT_TRUE(sameFrame(partial.canvas, full.canvas))
          << firstDifference(partial.canvas, full.canvas);
    }
  }
}
