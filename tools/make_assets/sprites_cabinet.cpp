// The cabinet: its walls and back ("back.bmp"), the playfield with the payout
// edge and the tray ("base.bmp"), and the chrome pusher deck ("bar.bmp").
#include <cmath>

#include "catalog/geometry.h"
#include "tools/make_assets/paint.h"
#include "tools/make_assets/painters.h"

namespace {

// The top edge of a side wall: a chrome rail from its outer to its inner face.
void paintWallRail(Layer& layer, double x0, double x1, double y0, double y1, bool left) {
  fillRect(layer, x0, y0, x1, y1,
           chromeX(x0, x1, left ? 0.35 : 0.65, pal::kChromeDark, pal::kChromeLight));
}

// The brushed chrome of the pusher deck at machine x, the same in the bar and
// in the strip of deck that the top panel shows, so the two meet seamlessly.
Rgb deckChrome(double machineXPos) {
  const Paint p = chromeX(barX(kStrokeMax), barX(kStrokeMax) + kBarWidth, 0.32, Rgb{118, 126, 142},
                          Rgb{236, 240, 248});
  return p(machineXPos, 0);
}

}  // namespace

Rgb deckSurfaceAt(double machineXPos, int32_t machineYRow) {
  Noise n(static_cast<uint32_t>(machineYRow + 1000) * 2654435761u + 7u);
  const int32_t streak = n.next(9) - 4;  // brushed metal: every row a little different
  Rgb c = deckChrome(machineXPos);
  return {c.r + streak, c.g + streak, c.b + streak};
}

Bitmap paintBack() {
  // Local (u, v) = machine (x - kBackX, y - kBackY).
  Layer layer(kBackWidth, kBackHeight);
  const double ox = kBackX;
  const double oy = kBackY;
  fillRect(layer, 0, 0, kBackWidth, kBackHeight,
           gradientY(0, Rgb{10, 8, 26}, kBackHeight, pal::kCabinet));

  // The inner faces of the side walls beside the top panel: deep acrylic with
  // a glossy streak, and a column of marquee bulbs in each.
  const double panelBottom = kTopY + kTopHeight - oy;
  struct Side {
    double x0, x1;
  };
  const Side sides[2] = {{kFieldLeft - ox, kTopX - ox}, {kTopX + kTopWidth - ox, kFieldRight - ox}};
  for (const Side& s : sides) {
    fillRect(layer, s.x0, 0, s.x1, panelBottom,
             gradientX(s.x0, pal::kAcrylic, s.x1, pal::kAcrylicDeep));
    fillRect(layer, s.x0 + 3, 0, s.x0 + 6, panelBottom, solid(Rgb{120, 100, 210}), 90);
    const double cx = (s.x0 + s.x1) / 2;
    for (double y = 8; y + 6 < panelBottom; y += 16) {
      fillEllipse(layer, cx, y, 5.5, 5.5, solid(Rgb{40, 26, 70}));
      fillEllipse(layer, cx, y, 4.2, 4.2,
                  sphere(cx - 1.4, y - 1.4, 5.5, pal::kGoldLight, Rgb{230, 120, 20}));
    }
  }
  // The back wall's top edge runs across behind the panel.
  fillRect(layer, 0, 0, kBackWidth, 5, chromeY(0, 5, 0.4, pal::kChromeDark, pal::kChromeLight));
  // The top edges of both side walls, the whole depth of the cabinet.
  paintWallRail(layer, kWallLeft - ox, kFieldLeft - ox, 0, kBackHeight, true);
  paintWallRail(layer, kFieldRight - ox, kWallRight - ox, 0, kBackHeight, false);
  // A dark seam where the rails meet the inner faces.
  fillRect(layer, kFieldLeft - ox, 0, kFieldLeft - ox + 1, kBackHeight, solid(pal::kCabinet), 160);
  fillRect(layer, kFieldRight - ox - 1, 0, kFieldRight - ox, kBackHeight, solid(pal::kCabinet),
           160);
  return flatten(layer, pal::kBlack);
}

SpritePair paintBase() {
  // Machine coordinates equal local ones (the base is drawn at the origin).
  Layer layer(kBaseWidth, kBaseHeight);
  const double l = kFieldLeft;
  const double r = kFieldRight;

  const double trayBottom = kBaseHeight;
  // The tray below the edge, where paid coins land: a dark recess with a
  // chrome rim and rounded front corners.
  fillRoundRect(layer, l, kTrayTop - 10, r, trayBottom, 8,
                chromeX(l, r, 0.3, pal::kChromeDark, pal::kChromeMid));
  fillRoundRect(layer, l + 3, kTrayTop - 8, r - 3, trayBottom - 4, 6,
                gradientY(kTrayTop, Rgb{2, 2, 6}, trayBottom, Rgb{26, 26, 44}));
  fillRect(layer, l + 3, kTrayTop, r - 3, kTrayTop + 4,
           gradientY(kTrayTop, pal::kBlack, kTrayTop + 4, Rgb{2, 2, 6}), 200);
  fillRect(layer, l + 12, trayBottom - 12, r - 12, trayBottom - 10, solid(Rgb{60, 60, 90}), 120);
  // The playfield: deep blue steel, lighter toward the player, with a grid of
  // shallow dimples and a soft reflection across it.
  fillRect(layer, l, 0, r, kPayoutLipTop,
           gradientY(0, pal::kFieldBack, kPayoutLipTop, pal::kFieldFront));
  fillShape(
      layer, l, 0, r, kPayoutLipTop,
      [](double x, double y) {
        const double d = (x * 0.55 + y) - 150.0;
        return d > -22 && d < 22;
      },
      solid(Rgb{90, 120, 200}), 34);
  for (int32_t gy = 6; gy < kPayoutLipTop - 4; gy += 12) {
    for (int32_t gx = 15 + ((gy / 12) % 2) * 6; gx < r - 4; gx += 12) {
      fillEllipse(layer, gx + 0.6, gy + 0.6, 2.0, 2.0, solid(Rgb{110, 140, 210}), 70);
      fillEllipse(layer, gx, gy, 2.0, 2.0, solid(Rgb{8, 14, 40}), 150);
    }
  }
  // Shadows of the walls on the field.
  fillRect(layer, l, 0, l + 6, kPayoutLipTop, gradientX(l, Rgb{4, 6, 20}, l + 6, pal::kFieldBack),
           150);
  fillRect(layer, r - 6, 0, r, kPayoutLipTop, gradientX(r - 6, pal::kFieldBack, r, Rgb{4, 6, 20}),
           150);

  // The payout edge: a chrome lip whose front is the payout line.
  fillRect(layer, l, kPayoutLipTop, r, kPayoutLine,
           chromeY(kPayoutLipTop, kPayoutLine, 0.35, Rgb{70, 76, 92}, pal::kChromeLight));
  fillRect(layer, l, kPayoutLine - 1, r, kPayoutLine, solid(Rgb{40, 44, 56}));
  // A row of small red lights along the lip: the edge coins pay out over.
  for (int32_t x = static_cast<int32_t>(l) + 8; x < r - 4; x += 14) {
    fillEllipse(layer, x, kPayoutLipTop + 3, 1.6, 1.6, solid(Rgb{255, 60, 60}));
  }

  return toSpritePair(layer, pal::kCabinet);
}

SpritePair paintBar() {
  // Stored at the largest drawn size; at that size the bar's top-left is
  // (barX(1), barY(1)) and its front edge lies 5 pixels in front of the pusher face.
  Layer layer(kBarWidth, kBarHeight);
  const double w = kBarWidth;
  const double h = kBarHeight;
  const double faceLine = fieldLineAt(kStrokeMax) - barY(kStrokeMax);  // 102
  const double lipTop = faceLine - 11;                                 // the rounded front edge
  const double faceTop = faceLine - 6;                                 // the vertical front face

  // The deck top, brushed chrome; whole outline rounded at the front corners.
  fillRoundRect(layer, 0, -8, w, h, 6, solid(Rgb{40, 44, 56}));
  fillShape(
      layer, 1, -8, w - 1, lipTop, [](double, double) { return true; },
      [](double x, double y) {
        return deckSurfaceAt(x + barX(kStrokeMax),
                             static_cast<int32_t>(std::floor(y)) + barY(kStrokeMax));
      });
  // Side rails of the deck.
  fillRect(layer, 1, 0, 5, lipTop, chromeX(1, 5, 0.4, Rgb{90, 96, 112}, pal::kChromeLight));
  fillRect(layer, w - 5, 0, w - 1, lipTop,
           chromeX(w - 5, w - 1, 0.6, Rgb{90, 96, 112}, pal::kChromeLight));
  // Two inlaid gold lines run along the deck.
  fillRect(layer, 9, 0, 11, lipTop, solid(pal::kGoldDeep), 200);
  fillRect(layer, w - 11, 0, w - 9, lipTop, solid(pal::kGoldDeep), 200);

  // The front edge catches the light, then the face drops to the field.
  fillRoundRect(layer, 1, lipTop, w - 1, faceTop + 2, 2,
                chromeY(lipTop, faceTop + 2, 0.45, Rgb{120, 128, 146}, pal::kWhite));
  fillRoundRect(layer, 1, faceTop, w - 1, h - 1, 5,
                gradientY(faceTop, Rgb{150, 158, 176}, h - 1, Rgb{60, 66, 80}));
  fillRect(layer, 4, faceTop + 2, w - 4, faceTop + 4, solid(pal::kRed));
  return toSpritePair(layer, Rgb{40, 44, 56});
}
