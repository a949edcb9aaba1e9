// The window's life after start-up: the player's machine (resumed, or set up
// anew) or the attract demo, the 200 ms tick, key-downs and controller
// buttons, pause, mute, the how-to-play panel and the About box, the present
// after each tick, and the saves, until the window is closed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/frame_renderer.h"
#include "machine/machine_state.h"
#include "output/tick_output.h"
#include "replay/replay_file.h"
#include "shell/common/icon_file.h"
#include "shell/sdl/key_log.h"
#include "shell/sdl/screen.h"
#include "shell/sdl/settings.h"

// A running game saves its machine every minute of play.
inline constexpr int64_t kSaveEveryTicks = 300;

struct ShellRun {
  MachineState& machine;
  Canvas& game;
  FastRenderer& renderer;  // draws each tick's frame into `game`
  Canvas& about;           // the About box's own surface, `aboutCanvas`
  Canvas& overlay;         // the whole About box
  Canvas& composed;        // the client area with what lies over the machine
  Canvas& scratch;         // pieces of the how-to-play panel
  // The cues and events of the last tick.
  TickOutput& output;
  const IconPicture* icon = nullptr;
  const std::vector<ReplayKey>* replay = nullptr;  // keys to play instead of the keyboard's
  // The checked snapshot the replay starts from (its '# state:' line), in
  // place of the player's machine or the set-up; null for none.
  const std::vector<uint8_t>* replayStart = nullptr;
  int64_t freezeAfter = -1;
  bool trace = false;

  // The player's machine: resumed from `statePath` at start (unless `fresh`),
  // saved there on quit and every kSaveEveryTicks ticks. Empty: kept nowhere.
  std::string statePath{};
  bool fresh = false;
  // The record's own path, so that a record of a resumed game can name the
  // snapshot it starts from (saved beside it as <record>.state).
  std::string recordPath{};

  // The attract demo, played in a loop of `demoTicks` ticks until a key.
  const std::vector<ReplayKey>* demo = nullptr;
  int64_t demoTicks = 0;

  // The player's settings; written back to `settingsPath` when it is set.
  Settings settings{};
  std::string settingsPath{};
  bool showHowToPlay = false;  // show the panel once the player's machine runs
  // The payout and prize marks over the shown machine: the player's, not a
  // test run's, whose window shows exactly the runner's frames.
  bool showMarks = false;
};

// Attaches the game's back buffer, starts the tick and the machine, then runs
// until the window is closed. Returns the exit status (0).
int runShell(Screen& screen, ShellRun& run, KeyLog& log);
