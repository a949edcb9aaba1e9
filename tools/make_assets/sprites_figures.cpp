// The figures of the prize events: the magician ("magic.bmp") and the
// sweeper in two steps of its walk ("clean.bmp", "clean2.bmp").
#include "catalog/geometry.h"
#include "tools/make_assets/paint.h"
#include "tools/make_assets/painters.h"

SpritePair paintMagician() {
  Layer layer(kFigureWidth, kFigureHeight);
  const Rgb robeLight{140, 60, 210};
  // Robe, widening to the hem, with stars and a golden hem.
  fillPolygon(layer, {{14, 38}, {32, 38}, {42, 80}, {4, 80}},
              gradientX(4, robeLight, 42, pal::kPurpleDark));
  fillPolygon(layer, {{5.4, 74}, {40.6, 74}, {42, 80}, {4, 80}}, solid(pal::kGold));
  fillStar(layer, 15, 52, 3, solid(pal::kGold));
  fillStar(layer, 29, 62, 2.5, solid(pal::kGold));
  fillStar(layer, 19, 68, 2.2, solid(pal::kGoldLight));
  // Feet.
  fillEllipse(layer, 15, 81, 5, 2.5, solid(pal::kInk));
  fillEllipse(layer, 31, 81, 5, 2.5, solid(pal::kInk));
  // The left arm hangs, the right one raises the wand.
  strokeLine(layer, 15, 41, 10, 58, 5.5, solid(pal::kPurpleDark));
  fillEllipse(layer, 10, 59, 2.6, 2.6, solid(pal::kSkin));
  strokeLine(layer, 30, 41, 38, 30, 5.5, solid(robeLight));
  strokeLine(layer, 38.5, 29.5, 42, 12, 2, solid(pal::kInk));
  fillEllipse(layer, 38.5, 29.5, 2.6, 2.6, solid(pal::kSkin));
  fillStar(layer, 42, 9, 5.5, solid(pal::kGold));
  fillStar(layer, 42, 9.4, 2.6, solid(pal::kGoldLight));
  fillGlint(layer, 34, 4, 3.2, solid(pal::kWhite));
  fillGlint(layer, 44, 21, 2.4, solid(pal::kWhite));
  fillGlint(layer, 3.5, 30, 2.8, solid(pal::kGoldLight));
  // Head, beard and hat.
  fillEllipse(layer, 23, 31, 6.5, 6.5, solid(pal::kSkin));
  fillEllipse(layer, 20.5, 30, 0.9, 1.1, solid(pal::kInk));
  fillEllipse(layer, 25.5, 30, 0.9, 1.1, solid(pal::kInk));
  fillPolygon(layer, {{16, 33}, {30, 33}, {23.5, 50}}, solid(Rgb{238, 238, 250}));
  fillEllipse(layer, 23, 35.5, 6.8, 3.5, solid(Rgb{238, 238, 250}));
  fillEllipse(layer, 23, 34.5, 3.2, 1.2, solid(Rgb{200, 200, 220}));
  fillPolygon(layer, {{24, 0.5}, {35, 25}, {11, 25}},
              gradientX(11, robeLight, 35, pal::kPurpleDark));
  fillRect(layer, 13, 20.5, 33, 23, solid(pal::kGold));
  fillEllipse(layer, 23, 25, 14, 3.2, solid(pal::kPurpleDark));
  fillStar(layer, 23, 13.5, 3.8, solid(pal::kGold));
  return toSpritePair(layer, pal::kPurpleDark);
}

SpritePair paintSweeper(int step) {
  // Walking to the right (the way the event carries it across the machine),
  // pushing a broom ahead: step 0 with legs apart, step 1 with legs passing.
  Layer layer(kFigureWidth, kFigureHeight);
  const bool stride = step == 0;
  const Rgb trousers{40, 60, 150};
  const Rgb overall{244, 134, 24};
  const Rgb overallDark{180, 80, 10};
  // Legs and shoes.
  const double backFootX = stride ? 9 : 16;
  const double frontFootX = stride ? 29 : 23;
  strokeLine(layer, 16, 57, backFootX, 76, 6, solid(Rgb{28, 40, 110}));
  strokeLine(layer, 23, 57, frontFootX, 76, 6, solid(trousers));
  fillEllipse(layer, backFootX + 1, 78, 5, 2.8, solid(pal::kInk));
  fillEllipse(layer, frontFootX + 2, 78, 5, 2.8, solid(pal::kInk));
  // The broom: handle from the hands down to the bristles in front.
  const double headX = stride ? 37 : 33;
  strokeLine(layer, 17, 31, headX, 72, 2.4, solid(Rgb{150, 96, 44}));
  fillPolygon(layer, {{headX - 6, 70}, {headX + 4, 70}, {headX + 9, 82}, {headX - 6, 82}},
              solid(Rgb{250, 206, 60}));
  fillRect(layer, headX - 7, 68, headX + 5, 71.5, solid(Rgb{200, 40, 40}));
  for (int32_t i = 0; i < 4; ++i) {
    const double x = headX - 4 + 3.4 * i;
    strokeLine(layer, x, 72, x + 1.5 + i * 0.6, 81, 0.8, solid(Rgb{190, 140, 30}));
  }
  if (!stride) {  // dust swept up ahead of the broom
    fillEllipse(layer, 43, 78, 2.4, 2.4, solid(Rgb{200, 200, 210}));
    fillEllipse(layer, 41, 73, 1.8, 1.8, solid(Rgb{200, 200, 210}));
  }
  // Body in overalls.
  fillRoundRect(layer, 11, 28, 28, 59, 5, gradientX(11, overall, 28, overallDark));
  fillRect(layer, 14, 36, 25, 46, solid(Rgb{255, 170, 60}));
  fillRect(layer, 16, 39, 23, 43, solid(overallDark));
  // Arms reach forward to the handle.
  const double handY = stride ? 48 : 46;
  const double handX = 17 + (headX - 17) * (handY - 31) / 41;
  strokeLine(layer, 22, 32, handX, handY, 4.5, solid(overall));
  strokeLine(layer, 14, 33, 19, 40, 4.5, solid(overallDark));
  fillEllipse(layer, handX, handY, 2.6, 2.6, solid(pal::kSkin));
  fillEllipse(layer, 19, 40, 2.4, 2.4, solid(pal::kSkin));
  // Head with a cap whose peak points the way it walks.
  fillEllipse(layer, 19.5, 20.5, 7, 7, solid(pal::kSkin));
  fillEllipse(layer, 23, 19.5, 1, 1.2, solid(pal::kInk));
  strokeLine(layer, 20.5, 24, 24.5, 23.5, 1, solid(Rgb{160, 60, 60}));
  fillEllipse(layer, 19, 14.5, 8, 5.5, solid(Rgb{30, 90, 200}));
  fillRect(layer, 11, 14.5, 27, 17, solid(Rgb{30, 90, 200}));
  fillRoundRect(layer, 22, 15, 33, 18, 1.5, solid(Rgb{20, 60, 150}));
  fillEllipse(layer, 17, 12, 2.5, 1.5, solid(Rgb{120, 170, 255}));
  return toSpritePair(layer, pal::kInk);
}
