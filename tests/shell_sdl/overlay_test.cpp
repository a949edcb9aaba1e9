// What the window shows over the machine: the paused and muted marks drawn
// on the shown copy, in their corner, never in the game's frame. With
// ZELVORA_OVERLAY_SHOTS=DIR the test also writes the composed views (the
// how-to-play panel, the About box, the marks) at 1x and 4x to look at; run
// it from the asset folder for the panel's pictures.
#include "shell/common/overlay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "catalog/geometry.h"
#include "catalog/window.h"
#include "graphics/png_writer.h"
#include "shell/common/about_box.h"
#include "shell/common/status_marks.h"
#include "shell/sdl/window_fit.h"

namespace {

struct Views {
  Canvas game, overlay, scratch;
  Views() {
    game.attachBuffer(kFrameWidth, kFrameHeight);
    for (int32_t i = 0; i < kFrameWidth * kFrameHeight; ++i) game.pixels[i] = uint32_t(i) * 2654435761u & 0x00FFFFFF;
    overlay.attachBuffer(kClientWidth, kClientHeight);
  }
};

// The mark at `place` (0 the rightmost).
CanvasRect markTile(int32_t place) {
  const int32_t right = kMarksRight - place * kMarkSize;
  return {right - kMarkSize, kMarkTop, right, kMarkTop + kMarkSize};
}

bool tileChanged(const Views& v, const CanvasRect& r) {
  for (int32_t y = r.top; y < r.bottom; ++y) {
    for (int32_t x = r.left; x < r.right; ++x) {
      if (v.overlay.pixelAt(x, y) != v.game.pixelAt(x, y)) return true;
    }
  }
  return false;
}

TEST(Overlay, PausedAndMutedShowAsMarksOnTheShownCopyOnly) {
  struct Case {
    bool paused, muted;
    bool markAt0, markAt1;
  };
  const Case cases[] = {
      {false, false, false, false},
      {true, false, true, false},
      {false, true, true, false},
      {true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "paused " << c.paused << " muted " << c.muted);
    Views v;
    const std::vector<uint32_t> before(v.game.pixels, v.game.pixels + kFrameWidth * kFrameHeight);
    OverlayParts parts;
    parts.paused = c.paused;
    parts.muted = c.muted;
    EXPECT_EQ(anyOverlay(parts), c.paused || c.muted);
    composeOverlay(v.overlay, v.game, parts, v.scratch);
    EXPECT_EQ(tileChanged(v, markTile(0)), c.markAt0);
    EXPECT_EQ(tileChanged(v, markTile(1)), c.markAt1);
    EXPECT_EQ(markCount(c.paused, c.muted), (c.markAt0 ? 1 : 0) + (c.markAt1 ? 1 : 0));
    // The strip the window lays over the frame when only the marks show is
    // the composed view's corner, pixel for pixel.
    const CanvasRect at = marksRect(markCount(c.paused, c.muted));
    if (at.right > at.left) {
      Canvas strip;
      strip.attachBuffer(at.right - at.left, at.bottom - at.top);
      drawStatusMarks(strip, 0, 0, c.paused, c.muted);
      for (int32_t y = at.top; y < at.bottom; ++y) {
        for (int32_t x = at.left; x < at.right; ++x) {
          ASSERT_EQ(strip.pixelAt(x - at.left, y - at.top), v.overlay.pixelAt(x, y)) << x << "," << y;
        }
      }
    }
    // Outside the marks the view is the frame; the frame itself is untouched.
    int64_t elsewhere = 0;
    for (int32_t y = 0; y < kClientHeight; ++y) {
      for (int32_t x = 0; x < kClientWidth; ++x) {
        const bool inMark = y >= kMarkTop && y < kMarkTop + kMarkSize &&
                            x >= markTile(1).left && x < kMarksRight;
        if (!inMark && v.overlay.pixelAt(x, y) != v.game.pixelAt(x, y)) ++elsewhere;
      }
    }
    EXPECT_EQ(elsewhere, 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), v.game.pixels));
  }
  // The marks lie inside the view, right of the cabinet's pictures.
  EXPECT_LE(kMarksRight, kClientWidth);
  EXPECT_GE(markTile(1).left, kClientWidth - 60);
}

// The About box as the Linux program and the page draw it: no black band
// from the box's own surface, and OK and close large enough for a finger,
// inside the box, hit-tested as drawn.
TEST(AboutBoxLook, NoBlackBandAndFingerSizedButtons) {
  Canvas box, band;
  box.attachBuffer(kAboutWidth, kAboutHeight);
  band.attachBuffer(kAboutBandWidth, kAboutBandHeight);
  band.clearBlack();
  drawAbout(box, band, nullptr);
  int64_t black = 0;
  for (int32_t y = 0; y < kAboutHeight; ++y) {
    for (int32_t x = 0; x < kAboutWidth; ++x) black += box.pixelAt(x, y) == 0 ? 1 : 0;
  }
  EXPECT_EQ(black, 0);
  for (const AboutPart part : {AboutPart::Ok, AboutPart::Close}) {
    SCOPED_TRACE(static_cast<int>(part));
    const CanvasRect r = aboutButtonRect(part);
    EXPECT_GE(r.right - r.left, kAboutButtonLeast);
    EXPECT_GE(r.bottom - r.top, kAboutButtonLeast);
    EXPECT_GE(r.left, kAboutLeft);
    EXPECT_GE(r.top, kAboutTop);
    EXPECT_LE(r.right, kAboutLeft + kAboutWidth);
    EXPECT_LE(r.bottom, kAboutTop + kAboutHeight);
    EXPECT_EQ(aboutPartAt(r.left, r.top), part);
    EXPECT_EQ(aboutPartAt(r.right - 1, r.bottom - 1), part);
    EXPECT_NE(aboutPartAt(r.right, r.bottom - 1), part);
    EXPECT_NE(aboutPartAt(r.left, r.top - 1), part);
    // Drawn where it is hit: its edge is the gold frame.
    EXPECT_EQ(box.pixelAt(r.left - kAboutLeft, r.top - kAboutTop), 0x00E6B428u);
  }
  EXPECT_EQ(aboutButtonRect(AboutPart::None).right, aboutButtonRect(AboutPart::None).left);
  // 48 CSS pixels on a 360-pixel-wide phone showing the 384-pixel machine.
  EXPECT_GE(kAboutButtonLeast * 360, 48 * kClientWidth);
}

void writeView(const Canvas& view, const std::string& path, int32_t scale) {
  std::vector<uint32_t> big(size_t(view.width * scale) * size_t(view.height * scale));
  scalePixels({view.pixels, view.width, view.height, view.width}, {0, 0, view.width, view.height},
              {big.data(), view.width * scale, view.height * scale, view.width * scale}, 0, 0,
              scale);
  ASSERT_TRUE(writePng(path, big.data(), view.width * scale, view.height * scale));
}

TEST(Overlay, ViewsToLookAt) {
  const char* dir = std::getenv("ZELVORA_OVERLAY_SHOTS");
  if (dir == nullptr) GTEST_SKIP() << "set ZELVORA_OVERLAY_SHOTS=DIR to write the views";
  Views v;
  v.game.clearBlack();
  OverlayParts parts;
  parts.howToPlay = true;
  parts.muted = true;
  composeOverlay(v.overlay, v.game, parts, v.scratch);
  writeView(v.overlay, std::string(dir) + "/how-to-play-1x.png", 1);
  writeView(v.overlay, std::string(dir) + "/how-to-play-4x.png", 4);
  Canvas about, band;
  about.attachBuffer(kAboutWidth, kAboutHeight);
  band.attachBuffer(kAboutBandWidth, kAboutBandHeight);
  band.clearBlack();
  drawAbout(about, band, nullptr);
  parts = {};
  parts.about = &about;
  parts.paused = true;
  parts.muted = true;
  parts.banner = "PAUSE";
  composeOverlay(v.overlay, v.game, parts, v.scratch);
  writeView(v.overlay, std::string(dir) + "/about-2x.png", 2);
}

}  // namespace
