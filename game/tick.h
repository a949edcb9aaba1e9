// The game: the machine and its prizes, advanced and drawn one tick at a time.
//
// Layers, top to bottom: game/ (this folder: the tick's order of steps and
// the frame parts it draws itself) over machine/ (the state, the coin pool
// and its passes) and prizes/ (gate and reel, lamps, magic, clean), which
// reach each other only through the fields of MachineState; all three draw
// through graphics/ and put their cues and events into the tick's output
// (output/), and none of them reaches sound/. The shells and the replay runner
// sit above this folder and play, print or ignore the cues.
//
// A caller that draws frames opens a sprite frame around each tick
// (SpriteFrame, graphics/sprite_cache.h), so each bitmap file is checked on
// disk at most once per frame; the shells request a repaint after each tick.
#pragma once

#include "graphics/canvas.h"
#include "machine/machine_state.h"
#include "output/tick_output.h"

// Lays out the first 200 coins and records their contacts.
void setupMachine(MachineState& m);
// Advances the machine one step, draws one complete frame into `canvas` and
// leaves the tick's cues and events in `out` (after the coins that keys put
// in since the last tick, when dropCoin was given `out`). The tick plays no
// sound: its caller plays or records the cues.
void tick(MachineState& m, Canvas& canvas, TickOutput& out);
