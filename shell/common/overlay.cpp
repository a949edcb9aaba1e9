/*
 * Builds the picture in layers, each drawn over the ones before it: the game's pixels, the payout
 * and prize marks, the stats panel, the banner, the corner marks, the how-to-play panel and, on
 * top, the About box. The order of the calls in composeOverlay is therefore the stacking order.
 * The game canvas is only read.
 */
#include "shell/common/overlay.h"

#include <algorithm>
#include <cstring>

#include "shell/common/about_box.h"
#include "shell/common/how_to_play.h"
#include "shell/common/status_marks.h"

namespace {

constexpr int32_t kBannerTextHeight = 32;
// The middle of the machine's cabinet, across.
constexpr int32_t kMachineMiddle = 208;

// Pixels that fall outside `to` are skipped, so `from` may hang over any edge.
void copyAt(Canvas& to, const Canvas& from, int32_t left, int32_t top) {
  for (int32_t y = 0; y < from.height; ++y) {
    const int32_t dy = top + y;
    if (dy < 0 || dy >= to.height) continue;
    for (int32_t x = 0; x < from.width; ++x) {
      const int32_t dx = left + x;
      if (dx >= 0 && dx < to.width) to.pixels[dy * to.width + dx] = from.pixels[y * from.width + x];
    }
  }
}

}  // namespace

void drawBanner(Canvas& overlay, const char* word, int32_t top) {
  // A half-width letter is half the cell high: the box fits the word.
  const int32_t textWidth = static_cast<int32_t>(std::strlen(word)) * kBannerTextHeight / 2;
  // PAUSE has 5 letters, 5 * 32 / 2 = 80 pixels wide: left is 208 - 40 = 168 and the box runs from
  // 152 to 264.
  const int32_t left = kMachineMiddle - textWidth / 2;
  overlay.setPen(2, 230, 180, 40);
  overlay.setBrush(16, 20, 56);
  overlay.drawRect(left - 16, top, left + textWidth + 16, top + kBannerTextHeight + 12);
  overlay.setTextStyle(kBannerTextHeight, 255, 220, 64);
  overlay.drawText(left, top + 6, word);
}

void composeOverlay(Canvas& overlay, const Canvas& game, const OverlayParts& parts,
                    Canvas& scratch) {
  // Copied row by row because the two widths may differ; without an attached game the overlay
  // keeps the pixels it had.
  if (game.attached()) {
    const int32_t w = std::min(overlay.width, game.width);
    const int32_t h = std::min(overlay.height, game.height);
    for (int32_t y = 0; y < h; ++y) {
      std::memcpy(overlay.pixels + y * overlay.width, game.pixels + y * game.width,
                  static_cast<size_t>(w) * 4);
    }
  }
  overlay.markAllDrawn();
  if (parts.marks != nullptr) drawMarks(overlay, *parts.marks, parts.tick);
  if (parts.stats != nullptr) drawStatsPanel(overlay, *parts.stats);
  if (parts.banner != nullptr) drawBanner(overlay, parts.banner, 150);
  const CanvasRect corner = marksRect(markCount(parts.paused, parts.muted));
  drawStatusMarks(overlay, corner.left, corner.top, parts.paused, parts.muted);
  if (parts.howToPlay) drawHowToPlay(overlay, scratch, parts.host);
  if (parts.about != nullptr) copyAt(overlay, *parts.about, kAboutLeft, kAboutTop);
}
