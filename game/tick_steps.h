// One tick: advances the whole machine by one step, fills the tick's frame
// list with what the frame shows and records its cues and events in `out`
// (output/tick_output.h). Simulation and the frame's operations interleave in
// a fixed order, which decides what each frame shows and where each random
// draw is taken; no step reads the frame back.
#pragma once

#include "game/frame.h"
#include "machine/coin_pass.h"
#include "machine/engine.h"
#include "machine/insertion.h"
#include "machine/machine_state.h"
#include "machine/pusher.h"
#include "machine/setup.h"
#include "prizes/clean.h"
#include "prizes/gate_reel.h"
#include "prizes/lamps.h"
#include "prizes/magic.h"

template <MachineEngine Engine>
void tickWith(MachineState& m, TickOutput& out) {
  out.openRecord();
  FrameList& frame = out.frame;
  frame.reset();
  frame.clearBlack();
  showerStep(m, out);
  pusherStep<Engine>(m);
  gateStep(m);
  drawBackdrop(m, frame);
  drawGate(m, frame);
  drawHud(m, frame);
  frame.pen(3, 255, 255, 0);
  reelStep(m, out);
  drawReelFrame(m, frame);
  frame.pen(1, 255, 0, 0);
  frame.brush(255, 0, 0);
  drawLamps(m, frame);
  coinPass<Engine>(m, out);
  magicStep(m, out);
  cleanStep(m, out);
  drawBonusMarkers(m, frame);
  out.closeRecord();
}
