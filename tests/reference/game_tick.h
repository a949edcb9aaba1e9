// The game's tick with its frame drawn by a fast renderer, as the programs
// draw it: for tests that look at the frame of a tick.
#pragma once

#include "game/tick.h"
#include "graphics/canvas.h"
#include "graphics/frame_renderer.h"

inline FastRenderer& testRenderer() {
  static FastRenderer renderer;
  return renderer;
}

inline void tick(MachineState& m, Canvas& canvas, TickOutput& out) {
  tick(m, out);
  testRenderer().draw(out.frame, canvas);
}
