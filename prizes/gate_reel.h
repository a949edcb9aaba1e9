// The moving gate and the prize reel it starts.
//
// prizes/ holds the prize features (this gate and reel, the lamp meter, the
// magic and clean events). They sit below game/, beside machine/, and reach the
// machine only through the fields of MachineState: a prize requests an event
// by a pending flag, which the event's own step takes.
#pragma once

#include <cstdint>

#include "machine/machine_state.h"
#include "output/tick_output.h"

// The coins of the reel's shower prize.
inline constexpr int32_t kReelShowerCoins = 50;

// The gate moves kGateStep pixels per tick between offsets 0 and
// kGateMaxOffset.
void gateStep(MachineState& m);
void drawGate(const MachineState& m, FrameList& frame);

// While the reel spins: its tick cue, one cell on, and a 1-in-20 stop that
// hands out the prize of the cell reached (a PrizeStarted event).
void reelStep(MachineState& m, TickOutput& out);
void reelPrize(MachineState& m, int32_t pos, TickOutput& out);

// The four lines around the current reel cell, with the frame's current pen.
void drawReelFrame(const MachineState& m, FrameList& frame);
