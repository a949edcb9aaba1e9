// A mock frame composed the way the game composes its frame, from the
// generated sprites, to check that the pictures line up with the machine.
#pragma once

#include <vector>

#include "graphics/bitmap.h"
#include "tools/make_assets/art.h"

struct MockScene {
  int32_t stroke = -3;
  int32_t gateOffset = 0;
  int32_t reelPos = 0;
  int32_t lampsLit = 3;
  bool jackpot = false;
};

Bitmap composeMockFrame(const std::vector<SpriteArt>& sprites, const MockScene& scene);
