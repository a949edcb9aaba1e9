#include "shell/common/stats_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalog/geometry.h"
#include "catalog/window.h"
#include "graphics/game_sprites.h"
#include "shell/common/panel_font.h"

namespace {

constexpr int32_t kText = kPanelCellHeight;
constexpr int32_t kLine = 15;
constexpr int32_t kHalfWidth = kPanelAdvance;  // one letter of the panel font
constexpr int32_t kMark = 16;

// The panel's words in the panels' pixel font, whose M, W, 0 and O a small
// face would blur into one another.
void text(Canvas& c, int32_t x, int32_t y, const std::string& line, uint32_t rgb = 0xFFFFFF) {
  drawPanelText(c, x, y, line.c_str(), rgb);
}

// A number ending at `right`.
void number(Canvas& c, int32_t right, int32_t y, int64_t n) {
  const std::string digits = std::to_string(n);
  text(c, right - static_cast<int32_t>(digits.size()) * kHalfWidth, y, digits);
}

void row(Canvas& c, int32_t left, int32_t right, int32_t y, const char* label, int64_t n) {
  text(c, left, y, label, 0xFFDC40);
  number(c, right, y, n);
}

// Play time as h:mm:ss, a tick being kTickMilliseconds.
std::string playTime(int64_t ticks) {
  const int64_t seconds = ticks * kTickMilliseconds / 1000;
  char out[32];
  std::snprintf(out, sizeof out, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return out;
}

// The plot: one column per bucket from its lowest to its highest count, on
// the scale of the plot's highest count, with that count at the top left.
void drawPlot(Canvas& c, int32_t left, int32_t top, int32_t height, const char* title,
              const MedalPlot& plot, int64_t ticks) {
  text(c, left, top, title, 0xFFDC40);
  text(c, left + 96, top, playTime(ticks));
  top += kLine;
  constexpr int32_t width = 300;
  c.setPen(1, 230, 180, 40);
  c.setBrush(4, 6, 24);
  c.drawRect(left + 40, top, left + 40 + width + 2, top + height + 2);
  int32_t highest = 1;
  for (int32_t i = 0; i < plot.used; ++i)
    highest = std::max(highest, plot.high[static_cast<size_t>(i)]);
  number(c, left + 36, top, highest);
  number(c, left + 36, top + height - kText + 2, 0);
  // The buckets share the box's width, so a short sitting fills it too;
  // a bucket of a low and a high count is a column between them.
  for (int32_t i = 0; i < plot.used; ++i) {
    const auto k = static_cast<size_t>(i);
    const int32_t y0 =
        top + height - static_cast<int32_t>(int64_t{plot.low[k]} * (height - 1) / highest);
    const int32_t y1 =
        top + height - static_cast<int32_t>(int64_t{plot.high[k]} * (height - 1) / highest);
    const int32_t x0 = left + 41 + i * width / plot.used;
    const int32_t x1 = std::max(x0 + 1, left + 41 + (i + 1) * width / plot.used);
    for (int32_t px = x0; px < x1; ++px) {
      for (int32_t y = y1; y <= y0; ++y) c.pixels[y * c.width + px] = 0x40E060;
    }
  }
  c.markAllDrawn();
}

const char* prizeName(Prize prize) {
  switch (prize) {
    case Prize::Shower:
      return "SHOWER";
    case Prize::Lamp:
      return "LAMP";
    case Prize::TwoLamps:
      return "2 LAMPS";
    case Prize::Magic:
      return "MAGIC";
    case Prize::Clean:
      return "CLEAN";
  }
  return "";
}

}  // namespace

void drawStatsPanel(Canvas& overlay, const PlayStats& s) {
  Canvas& c = overlay;
  c.setPen(2, 230, 180, 40);
  c.setBrush(16, 20, 56);
  c.drawRect(kStatsLeft, kStatsTop, kStatsRight, kStatsBottom);
  text(c, 168, 10, "STATS", 0xFFDC40);

  // Two columns of counts.
  int32_t y = 30;
  constexpr int32_t l1 = 14, r1 = 186, l2 = 200, r2 = 370;
  row(c, l1, r1, y, "Medals now", s.medalsNow);
  row(c, l2, r2, y, "Best ever", s.bestEver);
  y += kLine;
  row(c, l1, r1, y, "Dropped", s.dropped);
  row(c, l2, r2, y, "Won by payouts", s.wonByPayouts);
  y += kLine;
  row(c, l1, r1, y, "Refilled", s.refilled);
  row(c, l2, r2, y, "Bonus coins", s.bonusCoins);
  y += kLine;
  row(c, l1, r1, y, "Jackpots", s.jackpots);
  text(c, l2, y, "Play time", 0xFFDC40);
  const std::string time = playTime(s.playTicks);
  text(c, r2 - static_cast<int32_t>(time.size()) * kHalfWidth, y, time);
  y += kLine + 4;

  // The prizes, each by the sprite that shows it in the machine.
  text(c, l1, y, "Prizes", 0xFFDC40);
  y += kLine;
  const SpriteId sprites[kPrizeKinds] = {SpriteId::FallingCoin, SpriteId::FallingCoin,
                                         SpriteId::FallingCoin, SpriteId::Magic, SpriteId::Clean};
  for (size_t k = 0; k < kPrizeKinds; ++k) {
    const int32_t x = l1 + static_cast<int32_t>(k) * 72;
    if (k == 1 || k == 2) {
      // The lamps: red circles as the meter draws them.
      c.setPen(1, 255, 0, 0);
      c.setBrush(255, 0, 0);
      c.drawEllipse(x, y + 4, x + 11, y + 15);
      if (k == 2) c.drawEllipse(x + 6, y + 4, x + 17, y + 15);
    } else if (k == 0) {
      drawSprite(c, sprites[k], x, y + 2, 12, 12);
    } else {
      drawSprite(c, sprites[k], x, y - 2, 12, 22);
    }
    text(c, x + 20, y, prizeName(static_cast<Prize>(k)));
    number(c, x + 62, y + kLine, s.prizes[k]);
  }
  y += 2 * kLine + 8;

  drawPlot(c, l1, y, 90, "This sitting", s.sitting, s.sittingTicks);
  y += kLine + 90 + 8;
  drawPlot(c, l1, y, 90, "All play", s.allPlay, s.playTicks);
  text(c, 268, kStatsBottom - kLine - 1, "S or Esc: close", 0xFFDC40);
}

void addMarks(Marks& marks, const TickOutput& out, int64_t tick) {
  size_t kept = 0;
  for (size_t i = 0; i < marks.count; ++i) {
    if (tick - marks.marks[i].tick < kMarkTicks) marks.marks[kept++] = marks.marks[i];
  }
  marks.count = kept;
  auto add = [&](const Mark& m) {
    if (marks.count < kMaxMarks) marks.marks[marks.count++] = m;
  };
  for (const TickEvent& e : out.events()) {
    if (e.kind == TickEventKind::CoinPaid) {
      const int32_t x = e.x + kCoinSize / 2;
      // A payout close to a mark still showing joins it, which starts again
      // from the bottom: coins paying one after another count up in one place.
      bool joined = false;
      for (size_t i = 0; i < marks.count; ++i) {
        Mark& m = marks.marks[i];
        if (m.kind == MarkKind::Payout && std::abs(m.x - x) < 3 * kMark) {
          m.value += e.value;
          m.tick = tick;
          joined = true;
          break;
        }
      }
      if (!joined) add({MarkKind::Payout, Prize{}, x, e.value, tick});
    } else if (e.kind == TickEventKind::PrizeStarted) {
      add({MarkKind::Prize, e.prize, 0, 0, tick});
    } else if (e.kind == TickEventKind::GoalReached) {
      add({MarkKind::Jackpot, Prize{}, 0, 0, tick});
    }
  }
}

void drawMarks(Canvas& overlay, const Marks& marks, int64_t tick) {
  constexpr int32_t kMiddle = kMachineX + kReelLeft + kReelCells * kReelCell / 2;
  for (size_t i = 0; i < marks.count; ++i) {
    const Mark& m = marks.marks[i];
    const int64_t age = tick - m.tick;
    if (age < 0 || age >= kMarkTicks) continue;
    const int32_t rise = static_cast<int32_t>(age) * 4;
    if (m.kind == MarkKind::Payout) {
      const std::string word = "+" + std::to_string(m.value);
      const int32_t w = static_cast<int32_t>(word.size()) * kMark / 2;
      const int32_t x = std::clamp(m.x - w / 2, 2, kClientWidth - w - 2);
      // In the dark tray below the payout line, on a box of the panels'
      // blue, so the gold reads over coins falling there too.
      const int32_t y = kMachineY + kPayoutLine + 10 - rise / 2;
      overlay.setPen(1, 16, 20, 56);
      overlay.setBrush(16, 20, 56);
      overlay.drawRect(x - 3, y - 1, x + w + 3, y + kMark + 1);
      overlay.setTextStyle(kMark, 255, 220, 64);
      overlay.drawText(x, y, word.c_str());
    } else {
      const char* word = m.kind == MarkKind::Jackpot ? "JACKPOT" : prizeName(m.prize);
      const bool jackpot = m.kind == MarkKind::Jackpot;
      const int32_t height = jackpot ? kMark : kText;
      const int32_t w = jackpot ? static_cast<int32_t>(std::strlen(word)) * height / 2
                                : panelTextWidth(word);
      const int32_t y = (jackpot ? kMachineY + 60 : kMachineY + kReelRowTop + 22) - rise;
      overlay.setPen(1, 230, 180, 40);
      overlay.setBrush(16, 20, 56);
      overlay.drawRect(kMiddle - w / 2 - 5, y - 2, kMiddle + w / 2 + 5, y + height + 2);
      if (jackpot) {
        overlay.setTextStyle(height, 255, 220, 64);
        overlay.drawText(kMiddle - w / 2, y, word);
      } else {
        // A prize's name in the panels' font, as the stats panel shows it.
        drawPanelText(overlay, kMiddle - w / 2, y, word, 0xFFDC40);
      }
    }
  }
}
