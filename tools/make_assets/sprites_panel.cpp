// The back panel over the rear of the machine ("top.bmp") and the jackpot
// banner that replaces it while a coin shower is due ("congratulation.bmp").
// Both carry the chutes, the lamp meter's sockets, the prize reel and the
// gate's track at the places where the game draws coins, lamps and frames.
#include <algorithm>
#include <cmath>
#include <string>

#include "catalog/geometry.h"
#include "tools/make_assets/paint.h"
#include "tools/make_assets/painters.h"
#include "tools/make_assets/pixel_font.h"

namespace {

// Panel-local coordinates of machine positions.
constexpr double u(double machineXPos) {
  return machineXPos - kTopX;
}
constexpr double v(double machineYPos) {
  return machineYPos - kTopY;
}

constexpr double kTrackTop = v(kGateY);
constexpr double kTrackBottom = v(kGateY + kGateHeight);
constexpr double kChuteMouthBottom = 20;
constexpr double kLampPlateTop = v(kLampTop) - 5;
constexpr double kLampPlateBottom = v(kLampTop + kLampStep + kLampSize) + 5;
constexpr double kReelTop = v(kReelRowTop);
constexpr double kReelLeftU = u(kReelLeft);
constexpr double kApronBottom = kTrackBottom + 6;
constexpr double kDeckBackV = v(kDeckBack);

void paintBackground(Layer& layer, bool jackpot) {
  const double w = kTopWidth;
  if (!jackpot) {
    fillRect(layer, 0, 0, w, kTrackTop, gradientY(0, pal::kPanelTop, kTrackTop, pal::kPanelBottom));
    // A glossy sheen across the upper left of the panel.
    fillShape(
        layer, 0, 0, w, kTrackTop,
        [](double x, double y) {
          const double d = x + y * 1.6;
          return d > 40 && d < 70;
        },
        solid(pal::kWhite), 26);
    return;
  }
  // The banner: golden rays burst from behind the word JACKPOT.
  const double cx = w / 2;
  const double cy = 30;
  fillShape(
      layer, 0, 0, w, kTrackTop, [](double, double) { return true; },
      [=](double x, double y) {
        const double dx = x - cx;
        const double dy = y - cy;
        // A monotone stand-in for the angle around the centre, in 0..4.
        const double ax = std::fabs(dx);
        const double ay = std::fabs(dy);
        double a = (ax + ay) > 0 ? dy / (ax + ay) : 0;
        a = dx >= 0 ? 1 + a : 3 - a;
        const int32_t ray = static_cast<int32_t>(std::floor(a * 6));
        const double dist = std::sqrt(dx * dx + dy * dy) / 120;
        const Rgb light = ray % 2 == 0 ? Rgb{255, 214, 60} : Rgb{250, 150, 30};
        return mix(light, Rgb{200, 30, 30}, dist);
      });
}

void paintFrame(Layer& layer) {
  const double w = kTopWidth;
  fillRect(layer, 0, 0, 3, kTrackTop, chromeX(0, 3, 0.4, pal::kChromeDark, pal::kChromeLight));
  fillRect(layer, w - 3, 0, w, kTrackTop,
           chromeX(w - 3, w, 0.6, pal::kChromeDark, pal::kChromeLight));
}

// A chute opening at the top edge over the coin's start x: the coin comes out of it.
void paintChute(Layer& layer, double coinX) {
  const double x0 = u(coinX) - 6;
  const double x1 = u(coinX) + kCoinSize + 6;
  fillRoundRect(layer, x0 - 2, -10, x1 + 2, kChuteMouthBottom + 2, 7,
                chromeX(x0 - 2, x1 + 2, 0.35, pal::kChromeDark, pal::kChromeLight));
  fillRoundRect(layer, x0 + 1, -10, x1 - 1, kChuteMouthBottom - 1, 5,
                gradientY(0, pal::kBlack, kChuteMouthBottom, Rgb{30, 30, 56}));
  // Guide arrows under the mouth show where the coins come down.
  const double cx = u(coinX) + kCoinSize / 2.0;
  fillPolygon(layer,
              {{cx - 4, kChuteMouthBottom + 4},
               {cx + 4, kChuteMouthBottom + 4},
               {cx, kChuteMouthBottom + 8}},
              solid(pal::kGold));
}

void paintMarquee(Layer& layer, bool jackpot) {
  const double cx = kTopWidth / 2.0;
  if (!jackpot) {
    const std::string title = "ZELVORA";
    const int32_t y = static_cast<int32_t>(kChuteMouthBottom) + 10;
    paintTextOutlined(layer, title, centredTextX(title, cx, 2) + 1, y + 1, 2, pal::kRedDark,
                      pal::kRedDark);
    paintTextOutlined(layer, title, centredTextX(title, cx, 2), y, 2, pal::kGold, pal::kGoldDark);
    fillStar(layer, cx - 50, y + 7, 4, solid(pal::kGoldLight));
    fillStar(layer, cx + 50, y + 7, 4, solid(pal::kGoldLight));
    return;
  }
  const std::string jackpotCoins = "300";
  paintTextOutlined(layer, jackpotCoins, centredTextX(jackpotCoins, cx, 2), 3, 2, pal::kWhite,
                    pal::kRedDark);
  const std::string word = "JACKPOT!";
  paintTextOutlined(layer, word, centredTextX(word, cx, 2), 23, 2, pal::kRed, pal::kWhite);
  const std::string line = "CONGRATULATIONS";
  paintText(layer, line, centredTextX(line, cx, 1), 39, 1, pal::kRedDark);
}

// Two rows of seven sockets; the game fills lamp boxes with red ellipses.
// The last socket of the second row is never lit: the step onto it is the goal.
void paintLampMeter(Layer& layer) {
  const double x0 = u(kLampLeft) - 5;
  const double x1 = u(kLampLeft + kLampStep * (kLampsPerRow - 1) + kLampSize) + 5;
  fillRoundRect(layer, x0 - 1.5, kLampPlateTop - 1.5, x1 + 1.5, kLampPlateBottom + 1.5, 6,
                solid(pal::kGoldDeep));
  fillRoundRect(layer, x0, kLampPlateTop, x1, kLampPlateBottom, 5, solid(pal::kPlate));
  for (int32_t row = 0; row < kLampRows; ++row) {
    for (int32_t i = 0; i < kLampsPerRow; ++i) {
      const double cx = u(kLampLeft + kLampStep * i) + kLampSize / 2.0;
      const double cy = v(kLampTop + kLampStep * row) + kLampSize / 2.0;
      const bool goal = row == kLampRows - 1 && i == kLampsPerRow - 1;
      fillEllipse(layer, cx, cy, 9.0, 9.0,
                  goal ? sphere(cx - 3, cy - 3, 12, pal::kGoldLight, pal::kGoldDark)
                       : sphere(cx - 3, cy - 3, 12, pal::kChromeLight, pal::kChromeDark));
      fillEllipse(layer, cx, cy, kLampSize / 2.0, kLampSize / 2.0,
                  sphere(cx - 2.5, cy - 2.5, 9, pal::kLampOff, pal::kLampOffDark));
      if (goal) {
        fillStar(layer, cx, cy + 0.5, 6, solid(pal::kGold));
      } else {
        fillEllipse(layer, cx - 2.5, cy - 2.8, 2.2, 1.5, solid(Rgb{200, 120, 130}), 120);
      }
    }
  }
}

// The prize of one reel cell, inside the frame the game draws on its border.
void paintReelPrize(Layer& layer, int32_t cell, double left, double top) {
  const double cx = left + kReelCell / 2.0;
  const double cy = top + kReelCell / 2.0;
  auto lamp = [&](double x, double y, double r) {
    fillEllipse(layer, x, y, r + 0.8, r + 0.8, solid(pal::kChromeMid));
    fillEllipse(layer, x, y, r, r,
                sphere(x - r / 3, y - r / 3, r * 1.6, Rgb{255, 120, 120}, pal::kRed));
  };
  switch (cell) {
    case 0:
    case 5:
    case 7: {  // a 50-coin shower
      fillRoundRect(layer, left + 2.5, top + 4, left + kReelCell - 2.5, top + kReelCell - 4, 2,
                    solid(pal::kRed));
      paintText(layer, "50", static_cast<int32_t>(left) + 3, static_cast<int32_t>(top) + 5, 1,
                pal::kGoldLight);
      break;
    }
    case 1:  // two lamps
      lamp(cx - 3.2, cy - 2.2, 2.6);
      lamp(cx + 3.2, cy + 2.2, 2.6);
      break;
    case 2:  // the magician's hat
      fillPolygon(layer, {{cx + 0.5, top + 2.8}, {cx + 4.5, top + 12.5}, {cx - 4.5, top + 12.5}},
                  solid(pal::kPurple));
      fillEllipse(layer, cx, top + 12.6, 6.2, 1.8, solid(Rgb{170, 90, 230}));
      fillStar(layer, cx, top + 8.8, 2.6, solid(pal::kGold));
      break;
    case 3:  // the sweeper's broom
      strokeLine(layer, cx + 4.5, top + 3, cx - 0.5, top + 9.5, 1.8, solid(Rgb{200, 140, 80}));
      fillPolygon(layer,
                  {{cx - 2.8, top + 8.2},
                   {cx + 1.8, top + 10.8},
                   {cx - 1.2, top + 14.5},
                   {cx - 6.2, top + 13.2}},
                  solid(Rgb{250, 210, 60}));
      strokeLine(layer, cx - 2.8, top + 10.5, cx - 4.8, top + 13.4, 0.7, solid(Rgb{170, 120, 20}));
      strokeLine(layer, cx - 0.8, top + 11.5, cx - 2.6, top + 14.0, 0.7, solid(Rgb{170, 120, 20}));
      break;
    default:  // cells 4 and 6: one lamp
      lamp(cx, cy, 4.6);
      break;
  }
}

void paintReel(Layer& layer) {
  const double left = kReelLeftU;
  const double right = kReelLeftU + kReelCell * kReelCells;
  const double top = kReelTop;
  const double bottom = kReelTop + kReelCell;
  fillRoundRect(layer, left - 4, top - 4, right + 4, bottom + 4, 4,
                chromeY(top - 4, bottom + 4, 0.3, pal::kChromeDark, pal::kChromeLight));
  // The drum: lit in the middle, dark toward its top and bottom edges.
  fillRect(layer, left - 1, top - 1, right + 1, bottom + 1,
           chromeY(top - 1, bottom + 1, 0.5, pal::kReelDark, pal::kReelLight));
  for (int32_t p = 0; p <= kReelCells; ++p) {
    const double x = left + kReelCell * p;
    fillRect(layer, x, top, x + 1, bottom + 1, solid(Rgb{100, 100, 130}));
  }
  for (int32_t p = 0; p < kReelCells; ++p) paintReelPrize(layer, p, left + kReelCell * p, top);
}

// The groove the gate slides in, from the panel's left edge to its right.
void paintGateTrack(Layer& layer) {
  const double w = kTopWidth;
  fillRect(layer, 0, kTrackTop - 2, w, kTrackTop + 1,
           chromeY(kTrackTop - 2, kTrackTop + 1, 0.4, pal::kChromeDark, pal::kChromeLight));
  fillRect(layer, 0, kTrackTop + 1, w, kTrackBottom - 1,
           gradientY(kTrackTop + 1, Rgb{2, 2, 8}, kTrackBottom - 1, Rgb{20, 20, 40}));
  for (int32_t x = 6; x < w; x += 12) {
    fillRect(layer, x, kTrackTop + 9, x + 2, kTrackTop + 11, solid(Rgb{50, 60, 110}));
  }
  fillRect(layer, 0, kTrackBottom - 1, w, kApronBottom,
           chromeY(kTrackBottom - 1, kApronBottom, 0.35, pal::kChromeDark, pal::kChromeLight));
}

// Below the apron the back of the pusher deck shows, in the panel's shadow.
void paintDeckBack(Layer& layer) {
  fillShape(
      layer, 0, kApronBottom, kTopWidth, kTopHeight, [](double, double) { return true; },
      [](double x, double y) {
        const Rgb chrome = deckSurfaceAt(x + kTopX, static_cast<int32_t>(std::floor(y)) + kTopY);
        const double shade = 1.0 - (y - kApronBottom) / (kDeckBackV - kApronBottom);
        return mix(chrome, Rgb{20, 22, 30}, std::max(0.0, shade) * 0.85);
      });
}

}  // namespace

Bitmap paintTopPanel(bool jackpot) {
  Layer layer(kTopWidth, kTopHeight);
  paintBackground(layer, jackpot);
  paintFrame(layer);
  paintChute(layer, kLeftChuteX);
  paintChute(layer, kRightChuteX);
  paintMarquee(layer, jackpot);
  paintLampMeter(layer);
  paintReel(layer);
  paintGateTrack(layer);
  paintDeckBack(layer);
  return flatten(layer, pal::kBlack);
}
