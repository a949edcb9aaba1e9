// One tick: advances the whole machine by one step, draws one complete frame
// and records its cues and events in `out` (output/tick_output.h). Simulation
// and drawing interleave in a fixed order, which decides what each frame shows
// and where each random draw is taken.
#pragma once

#include "game/frame.h"
#include "graphics/canvas.h"
#include "graphics/sprite_cache.h"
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

// An engine may start a frame with a clear of its own that gives the same
// pixels once the backdrop is drawn.
template <class Engine>
concept ClearsFrame = requires(const MachineState& m, Canvas& canvas) {
  Engine::clearFrame(m, canvas);
};

// An engine may draw the backdrop its own way, with the same pixels.
template <class Engine>
concept ComposesBackdrop = requires(const MachineState& m, Canvas& canvas) {
  Engine::composeBackdrop(m, canvas);
};

template <MachineEngine Engine>
void tickWith(MachineState& m, Canvas& canvas, TickOutput& out) {
  out.openRecord();
  if constexpr (ClearsFrame<Engine>) {
    Engine::clearFrame(m, canvas);
  } else {
    canvas.clearBlack();
  }
  showerStep(m, out);
  pusherStep<Engine>(m);
  gateStep(m);
  if constexpr (ComposesBackdrop<Engine>) {
    Engine::composeBackdrop(m, canvas);
  } else {
    drawBackdrop(m, canvas);
  }
  drawGate(m, canvas);
  drawHud(m, canvas);
  canvas.setPen(3, 255, 255, 0);
  reelStep(m, out);
  drawReelFrame(m, canvas);
  canvas.setPen(1, 255, 0, 0);
  canvas.setBrush(255, 0, 0);
  drawLamps(m, canvas);
  coinPass<Engine>(m, canvas, out);
  magicStep(m, canvas, out);
  cleanStep(m, canvas, out);
  drawBonusMarkers(m, canvas);
  out.closeRecord();
}
