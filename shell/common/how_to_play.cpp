#include "shell/common/how_to_play.h"

#include <algorithm>

#include "catalog/geometry.h"
#include "graphics/game_sprites.h"
#include "shell/common/panel_font.h"

namespace {

// Where the reel's row in play and the lamps lie in the top panel's picture,
// which the machine draws at (kTopX, kTopY) from its origin. The lamps' block
// takes a margin of 6 pixels around the lamps' boxes.
constexpr SpriteFiles kTop = spriteFiles(SpriteId::Top);
constexpr int32_t kReelInTopX = kReelLeft - kTopX;
constexpr int32_t kReelInTopY = kReelRowTop - kTopY;
constexpr int32_t kLampsMargin = 6;
constexpr int32_t kLampsLeft = kLampLeft - kTopX - kLampsMargin;
constexpr int32_t kLampsTop = kLampTop - kTopY - kLampsMargin;
constexpr int32_t kLampsWidth = kLampsPerRow * kLampStep + 9;
constexpr int32_t kLampsHeight = kLampRows * kLampStep + 8;
// The figures are shown at half their size.
constexpr int32_t kFigureWidth = spriteFiles(SpriteId::Magic).width;
constexpr int32_t kFigureHeight = spriteFiles(SpriteId::Magic).height;

constexpr int32_t kLine = 14;

// Copies a w x h block of `from` at (fx, fy) to `to` at (tx, ty), each pixel
// as a `zoom` x `zoom` block, clipped to `to`.
void copyBlock(const Canvas& from, int32_t fx, int32_t fy, int32_t w, int32_t h, Canvas& to,
               int32_t tx, int32_t ty, int32_t zoom) {
  for (int32_t y = 0; y < h * zoom; ++y) {
    const int32_t sy = fy + y / zoom;
    const int32_t dy = ty + y;
    if (sy < 0 || sy >= from.height || dy < 0 || dy >= to.height) continue;
    for (int32_t x = 0; x < w * zoom; ++x) {
      const int32_t sx = fx + x / zoom;
      const int32_t dx = tx + x;
      if (sx < 0 || sx >= from.width || dx < 0 || dx >= to.width) continue;
      to.pixels[dy * to.width + dx] = from.pixels[sy * from.width + sx];
    }
  }
  to.markAllDrawn();
}

// The panel's words in the panels' pixel font, whose letters stay apart at
// 1x; the credits sign comes from the text backend.
void text(Canvas& c, int32_t x, int32_t y, const char* line) {
  drawPanelText(c, x, y, line, 0x00FFFFFF);
}

void heading(Canvas& c, int32_t x, int32_t y, const char* line) {
  drawPanelText(c, x, y, line, 0x00FFDC40);
}

}  // namespace

void drawHowToPlay(Canvas& overlay, Canvas& scratch, InputHost host) {
  Canvas& c = overlay;
  // The panel: dark blue with a gold frame.
  c.setPen(2, 230, 180, 40);
  c.setBrush(16, 20, 56);
  c.drawRect(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom);

  drawPanelText(c, (kPanelLeft + kPanelRight - panelTextWidth("HOW TO PLAY", 2)) / 2, 8,
                "HOW TO PLAY", 0x00FFDC40, 2);

  int32_t y = 34;
  heading(c, 12, y, "Left, Right");
  text(c, 84, y, "drop a coin from the left or right chute.");
  y += kLine + 4;
  drawSprite(c, SpriteId::FallingCoin, 14, y);
  text(c, 40, y, "A coin costs 1 credit: \"10\x96\x87\" at the top left is");
  text(c, 40, y + kLine, "10 credits. A coin pushed off the front edge");
  text(c, 40, y + 2 * kLine, "(the payout line) pays 1 credit.");
  y += 3 * kLine + 2;
  drawSprite(c, SpriteId::Bonus, 10, y);
  text(c, 40, y + 6, "A bonus coin, with the red 50 tag, pays 50.");
  y += 42;
  drawSprite(c, SpriteId::Gate, 8, y);
  text(c, 40, y, "The gate slides to and fro. A coin falling");
  text(c, 40, y + kLine, "through it spins the reel; where it stops wins:");
  y += 2 * kLine + 4;

  // The reel's eight cells, twice the size, numbered from the left.
  scratch.attachBuffer(kTop.width, kTop.height);
  scratch.clearBlack();
  drawSprite(scratch, SpriteId::Top, 0, 0);
  constexpr int32_t kZoom = 2;
  const int32_t reelX = (kPanelLeft + kPanelRight - kReelCells * kReelCell * kZoom) / 2;
  copyBlock(scratch, kReelInTopX, kReelInTopY, kReelCells * kReelCell, kReelCell, c, reelX, y,
            kZoom);
  y += kReelCell * kZoom + 2;
  for (int32_t cell = 0; cell < kReelCells; ++cell) {
    const char digit[2] = {static_cast<char>('1' + cell), '\0'};
    text(c, reelX + cell * kReelCell * kZoom + kReelCell - 3, y, digit);
  }
  y += kLine + 2;
  text(c, 12, y, "1, 6, 8: a shower of 50 coins.  5, 7: one lamp.");
  text(c, 12, y + kLine, "2: up to two lamps.  3: the magician.  4: the sweeper.");
  y += 2 * kLine + 6;

  copyBlock(scratch, kLampsLeft, kLampsTop, kLampsWidth, kLampsHeight, c, 10, y, 1);
  text(c, 162, y + 2, "Two rows of seven lamps. When");
  text(c, 162, y + 2 + kLine, "the second row runs over: the");
  text(c, 162, y + 2 + 2 * kLine, "jackpot, 300 coins shower down.");
  y += kLampsHeight + 6;

  drawSprite(c, SpriteId::Magic, 10, y, kFigureWidth / 2, kFigureHeight / 2);
  text(c, 38, y + 4, "The magician puts");
  text(c, 38, y + 4 + kLine, "two bonus coins on");
  text(c, 38, y + 4 + 2 * kLine, "the field.");
  drawSprite(c, SpriteId::Clean, 196, y, kFigureWidth / 2, kFigureHeight / 2);
  text(c, 224, y + 4, "The sweeper clears");
  text(c, 224, y + 4 + kLine, "field coins away;");
  text(c, 224, y + 4 + 2 * kLine, "they pay nothing.");
  y += 46;

  if (host == InputHost::Page) {
    text(c, 12, y, "Tap a half of the machine. P pause  M mute  H help");
    text(c, 12, y + kLine, "S stats  F1 about  (machine kept)");
  } else {
    text(c, 12, y, "Pad: shoulders, d-pad. P pause  M mute  H help  S stats");
    text(c, 12, y + kLine, "F1 about  Ctrl+Q quit, machine kept");
  }
  heading(c, 240, std::min(y + kLine, kPanelBottom - kLine - 2), "Press any key");
}
