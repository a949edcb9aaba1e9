// The engine the game runs: the fast pair passes and coin sprites of
// machine/fast_engine.h, with the frame's fast clear and a composed backdrop.
#pragma once

#include "graphics/canvas.h"
#include "machine/fast_engine.h"
#include "machine/machine_state.h"

struct GameEngine : FastEngine {
  // The frame's clear, leaving out the pixels the back picture of the
  // backdrop will overwrite whole (game/frame.cpp).
  static void clearFrame(const MachineState& m, Canvas& canvas);
  // The backdrop, from a composed copy kept while its pictures and places
  // stay the same (game/fast_backdrop.cpp).
  static void composeBackdrop(const MachineState& m, Canvas& canvas);
};
