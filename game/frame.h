// The parts of a frame the tick decides itself: the backdrop sprites, the HUD
// and the bonus markers, as operations of the tick's frame list.
#pragma once

#include "machine/machine_state.h"
#include "output/frame_list.h"

// The backdrop's sprites in drawing order; returns how many there are.
int32_t backdropSprites(const MachineState& m, BackdropSprite (&sprites)[kMaxBackdropSprites]);

// Back, base, pusher bar (sized by the stroke), top panel, and the jackpot
// banner while shower coins are still due.
void drawBackdrop(const MachineState& m, FrameList& frame);

// The caption and the credits, white, at fixed canvas positions.
void drawHud(const MachineState& m, FrameList& frame);

// The marker over every bonus coin in play, over everything else.
void drawBonusMarkers(const MachineState& m, FrameList& frame);
