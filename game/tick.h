// The game: the machine and its prizes, advanced one tick at a time.
//
// Layers, top to bottom: game/ (this folder: the tick's order of steps and
// the frame parts it decides itself) over machine/ (the state, the coin pool
// and its passes) and prizes/ (gate and reel, lamps, magic, clean), which
// reach each other only through the fields of MachineState. All three put the
// frame's draw operations, the cues and the events into the tick's output
// (output/) and reach neither graphics/ nor sound/. The shells and the replay
// runner sit above this folder: they draw the frame list with the fast
// renderer (graphics/frame_renderer.h) and play, print or ignore the cues.
//
// A caller that draws frames opens a sprite frame around each tick and its
// drawing (SpriteFrame, graphics/sprite_cache.h), so each bitmap file is
// checked on disk at most once per frame.
#pragma once

#include "machine/machine_state.h"
#include "output/tick_output.h"

// Lays out the first 200 coins and records their contacts.
void setupMachine(MachineState& m);
// Advances the machine one step and leaves the tick's frame list (unless
// out.frame.drawing is false), cues and events in `out` (after the coins that
// keys put in since the last tick, when dropCoin was given `out`). The tick
// draws nothing and plays nothing: its caller draws the frame and plays or
// records the cues.
void tick(MachineState& m, TickOutput& out);
