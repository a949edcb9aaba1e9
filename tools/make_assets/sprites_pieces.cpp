// The small moving pieces: the gate ("move.bmp"), the falling and the lying
// coin ("coin.bmp", "coin2.bmp") and the bonus coin's marker ("bonus.bmp").
#include <cmath>

#include "catalog/geometry.h"
#include "tools/make_assets/paint.h"
#include "tools/make_assets/painters.h"

SpritePair paintGate() {
  Layer layer(kGateWidth, kGateHeight);
  const double w = kGateWidth;
  const double h = kGateHeight;
  const double mouthBottom = h - 5;
  // Chrome posts and a red lip around a glowing pocket the full 25 pixels wide.
  fillRoundRect(layer, 0, -4, w, h, 3, chromeX(0, w, 0.3, pal::kChromeDark, pal::kChromeLight));
  fillRoundRect(layer, 0.5, mouthBottom - 1, w - 0.5, h - 0.5, 2.5,
                gradientY(mouthBottom - 1, Rgb{255, 90, 90}, h, pal::kRedDark));
  const double cx = w / 2;
  fillRoundRect(layer, 2, -4, w - 2, mouthBottom, 3, [=](double x, double y) {
    const double dx = (x - cx) / (w / 2 - 2);
    const double dy = (y - 4) / (mouthBottom - 4);
    const double d = std::sqrt(dx * dx + std::max(0.0, dy) * std::max(0.0, dy));
    return mix(Rgb{0, 18, 10}, pal::kGlow, d * d);
  });
  // Down arrow into the pocket.
  fillPolygon(layer, {{cx - 4, 4}, {cx + 4, 4}, {cx, 9}}, solid(Rgb{190, 255, 210}));
  return toSpritePair(layer, pal::kBlack);
}

namespace {

// A gold coin face of radius r around (cx, cy), lit from the upper left.
void paintCoinFace(Layer& layer, double cx, double cy, double r, Rgb light, Rgb mid, Rgb rim) {
  fillEllipse(layer, cx, cy, r, r, solid(pal::kGoldDark));
  fillEllipse(layer, cx, cy, r - 0.8, r - 0.8,
              sphere(cx - r * 0.4, cy - r * 0.4, r * 2.0, light, rim));
  const double face = r * 0.68;
  fillEllipse(layer, cx, cy, face, face,
              sphere(cx - face * 0.5, cy - face * 0.5, face * 2.2, light, mid));
  fillRing(layer, cx, cy, face - 0.7, face, solid(rim), 170);
}

}  // namespace

SpritePair paintFallingCoin() {
  // In the air: bright, a touch smaller than a lying coin, its shadow cast
  // down and to the right.
  Layer layer(kCoinSize, kCoinSize);
  fillEllipse(layer, 8.6, 8.6, 6.4, 6.4, solid(Rgb{16, 12, 10}));
  paintCoinFace(layer, 6.7, 6.7, 6.7, Rgb{255, 250, 200}, Rgb{255, 204, 40}, Rgb{214, 140, 16});
  fillGlint(layer, 4.6, 4.4, 3.0, solid(pal::kWhite));
  return toSpritePair(layer, Rgb{16, 12, 10});
}

SpritePair paintLyingCoin() {
  // Flat on the deck or the field: the full 15 pixels, a deeper gold, a dark
  // rim that keeps piled coins apart.
  Layer layer(kCoinSize, kCoinSize);
  paintCoinFace(layer, 7.5, 7.5, 7.5, Rgb{255, 226, 110}, Rgb{226, 156, 20}, Rgb{164, 96, 6});
  fillEllipse(layer, 5.2, 4.6, 1.7, 1.1, solid(Rgb{255, 248, 210}), 220);
  return toSpritePair(layer, pal::kGoldDark);
}

SpritePair paintBonusMarker() {
  // A "50" tag over the coin with a pointer down to it, and gold brackets
  // beside and above the coin; the coin's own square stays clear.
  Layer layer(kBonusWidth, kBonusHeight);
  const double coinLeft = -kBonusMarkerDx;
  const double coinTop = -kBonusMarkerDy;
  const double coinRight = coinLeft + kCoinSize;
  const double cx = coinLeft + kCoinSize / 2.0;
  fillRoundRect(layer, 0.5, 0, kBonusWidth - 0.5, 13, 3.5, solid(pal::kGold));
  fillRoundRect(layer, 1.5, 1, kBonusWidth - 1.5, 12, 2.5,
                gradientY(1, pal::kRed, 12, pal::kRedDark));
  paintText(layer, "50", centredTextX("50", cx, 1), 3, 1, pal::kGoldLight);
  fillPolygon(layer, {{cx - 4.5, 12.5}, {cx + 4.5, 12.5}, {cx, 19.5}}, solid(pal::kGold));
  // A dark edge around the brackets keeps them readable on coins and chrome.
  const Paint edge = solid(pal::kGoldDark);
  fillRect(layer, coinLeft - 3, coinTop - 4, coinLeft, kBonusHeight, edge);
  fillRect(layer, coinRight, coinTop - 4, coinRight + 3, kBonusHeight, edge);
  fillRect(layer, coinLeft - 3, coinTop - 4, coinLeft + 5, coinTop, edge);
  fillRect(layer, coinRight - 5, coinTop - 4, coinRight + 3, coinTop, edge);
  const Paint bracket = gradientY(coinTop - 3, pal::kWhite, kBonusHeight, pal::kGold);
  fillRect(layer, coinLeft - 2.5, coinTop - 3, coinLeft - 0.5, kBonusHeight, bracket);
  fillRect(layer, coinRight + 0.5, coinTop - 3, coinRight + 2.5, kBonusHeight, bracket);
  fillRect(layer, coinLeft - 2.5, coinTop - 3, coinLeft + 4, coinTop - 1, bracket);
  fillRect(layer, coinRight - 4, coinTop - 3, coinRight + 2.5, coinTop - 1, bracket);
  return toSpritePair(layer, pal::kGoldDark);
}
