// The window's life after start-up: set-up, the 200 ms tick, key-downs, the
// About box and the present after each tick, until the window is closed.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/canvas.h"
#include "machine/machine_state.h"
#include "replay/replay_file.h"
#include "shell/sdl/icon_file.h"
#include "shell/sdl/key_log.h"
#include "shell/sdl/screen.h"

struct ShellRun {
  MachineState& machine;
  Canvas& game;
  Canvas& about;    // the About box's own surface, `aboutCanvas`
  Canvas& overlay;  // the whole About box, composed for the window
  const IconPicture* icon = nullptr;
  const std::vector<ReplayKey>* replay = nullptr;  // keys to play instead of the keyboard's
  int64_t freezeAfter = -1;
  bool trace = false;
};

// Attaches the game's back buffer, starts the tick and sets the machine up,
// then runs until the window is closed. Returns the exit status (0).
int runShell(Screen& screen, ShellRun& run, KeyLog& log);
