// The parts of a frame the tick draws itself: the backdrop sprites, the HUD
// and the bonus markers.
#pragma once

#include "graphics/canvas.h"
#include "machine/machine_state.h"

// Back, base, pusher bar (sized by the stroke), top panel, and the jackpot
// banner while shower coins are still due.
void drawBackdrop(const MachineState& m, Canvas& canvas);

// The caption and the credits, white, at fixed canvas positions.
void drawHud(const MachineState& m, Canvas& canvas);

// The marker over every bonus coin in play, over everything else.
void drawBonusMarkers(const MachineState& m, Canvas& canvas);
