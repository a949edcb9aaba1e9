// The game: the machine and its prizes, advanced and drawn one tick at a time.
//
// Layers, top to bottom: game/ (this folder: the tick's order of steps and
// the frame parts it draws itself) over machine/ (the state, the coin pool
// and its passes) and prizes/ (gate and reel, lamps, magic, clean), which
// reach each other only through the fields of MachineState; all three draw
// through graphics/ and sound through sound/. The shells and the replay
// runner sit above this folder.
//
// A caller that draws frames opens a sprite frame around each tick
// (SpriteFrame, graphics/sprite_cache.h), so each bitmap file is checked on
// disk at most once per frame; the shells request a repaint after each tick.
#pragma once

#include "graphics/canvas.h"
#include "machine/machine_state.h"

// Lays out the first 200 coins and records their contacts.
void setupMachine(MachineState& m);
// Advances the machine one step and draws one complete frame into `canvas`.
void tick(MachineState& m, Canvas& canvas);
