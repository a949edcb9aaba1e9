// The painters of the game's sprites, one picture each, at the size the game
// draws it at (paint.h).
#pragma once

#include <cstdint>

#include "tools/make_assets/raster.h"

Bitmap paintBack();
SpritePair paintBase();
SpritePair paintBar();
Bitmap paintTopPanel(bool jackpot);
SpritePair paintGate();
SpritePair paintFallingCoin();
SpritePair paintLyingCoin();
SpritePair paintBonusMarker();
SpritePair paintMagician();
SpritePair paintSweeper(int step);

// The brushed chrome of the pusher deck at a machine position; the top panel
// paints the back of the deck under its apron with it.
Rgb deckSurfaceAt(double machineXPos, int32_t machineYRow);
