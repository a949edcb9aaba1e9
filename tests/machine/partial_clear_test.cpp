// clearBlack clears only what was drawn since the last clear: after any
// drawing the buffer must still come out wholly black, and every frame must
// equal one drawn on a buffer cleared in full.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "graphics/canvas.h"
#include "machine/insertion.h"
#include "machine/tick.h"
#include "tests/machine/machine_test_support.h"

namespace {
bool allBlack(const Canvas& c) {
  return std::all_of(c.pixels, c.pixels + c.width * c.height, [](uint32_t p) { return p == 0; });
}
}  // namespace

TEST(PartialClear, EveryKindOfDrawingIsCleared) {
  Canvas c;
  c.attachBuffer(300, 200);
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

  // Pixels written directly count only once said so.
  c.pixels[5] = 0xFFFFFF;
  c.markAllDrawn();
  c.clearBlack();
  EXPECT_TRUE(allBlack(c));
  c.clearWhite();
  c.clearBlack();
  EXPECT_TRUE(allBlack(c));
}

TEST(PartialClear, FramesEqualFullyClearedFrames) {
  // A busy machine with the real assets where the build made them, else plain
  // missing sprites (shapes and text only).
  const std::filesystem::path previous = std::filesystem::current_path();
  std::error_code ec;
  std::filesystem::current_path(ZELVORA_BUILD_ASSETS, ec);
  auto a = emptyMachine();
  setupMachine(*a);
  a->credits = 1000;
  auto b = std::make_unique<MachineState>(*a);
  Canvas partial, full;
  partial.attachBuffer(1200, 800);
  full.attachBuffer(1200, 800);
  for (int32_t n = 1; n <= 240; ++n) {
    full.markAllDrawn();
    tick(*a, partial);
    tick(*b, full);
    ASSERT_TRUE(std::equal(partial.pixels, partial.pixels + 1200 * 800, full.pixels)) << n;
    if (n % 3 == 0) {
      dropCoin(*a, n % 2 ? kVkLeft : kVkRight);
      dropCoin(*b, n % 2 ? kVkLeft : kVkRight);
    }
    if (n == 100) a->showerCoins = b->showerCoins = 300;
    if (n == 120) a->magicPending = b->magicPending = 1;
    if (n == 140) a->cleanPending = b->cleanPending = 1;
  }
  std::filesystem::current_path(previous, ec);
}
