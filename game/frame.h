// The parts of a frame the tick draws itself: the backdrop sprites, the HUD
// and the bonus markers.
#pragma once

#include "catalog/sprites.h"
#include "graphics/canvas.h"
#include "machine/machine_state.h"

// One sprite of the backdrop.
struct BackdropSprite {
  int32_t x = 0;
  int32_t y = 0;
  SpriteId sprite = SpriteId::Back;
  int32_t width = 0;
  int32_t height = 0;
};
inline constexpr int32_t kMaxBackdropSprites = 5;

// The backdrop's sprites in drawing order; returns how many there are.
int32_t backdropSprites(const MachineState& m, BackdropSprite (&sprites)[kMaxBackdropSprites]);

// Back, base, pusher bar (sized by the stroke), top panel, and the jackpot
// banner while shower coins are still due.
void drawBackdrop(const MachineState& m, Canvas& canvas);

// The caption and the credits, white, at fixed canvas positions.
void drawHud(const MachineState& m, Canvas& canvas);

// The marker over every bonus coin in play, over everything else.
void drawBonusMarkers(const MachineState& m, Canvas& canvas);
