// The window at a shared cabinet (zelvora --join): the server's machine as
// this client runs it from the server's ticks, this station's keys and
// buttons sent to the server, and beside the machine on the shown copy (never
// in the game's frame) the station and its medals, "Watching",
// "Connecting..." or why the session ended. The machine and the medals are
// the cabinet's: nothing is saved here, no refill clock runs, no stats are
// kept; P does not pause a cabinet. Closing the window gives the seat up
// (the medals go back to the server's store) before the program ends.
#pragma once

#include <cstdio>
#include <string>

#include "graphics/canvas.h"
#include "graphics/frame_renderer.h"
#include "output/tick_output.h"
#include "shell/common/icon_file.h"
#include "shell/sdl/screen.h"
#include "shell/sdl/settings.h"

struct JoinRun {
  Canvas& game;
  FastRenderer& renderer;
  Canvas& about;     // the About box's own surface
  Canvas& overlay;   // the whole About box
  Canvas& composed;  // the client area with what lies over the machine
  Canvas& scratch;   // pieces of the how-to-play panel
  TickOutput& output;
  const IconPicture* icon = nullptr;

  std::string host{};
  std::string port{};
  std::string code{};
  bool watch = false;
  // The player's token for this server: read at start, a new player's
  // written there. Empty: none kept (a watcher, or no state folder).
  std::string tokenPath{};
  // The cabinet's trace (cabinet_trace.h and the bot's lines), or null.
  std::FILE* trace = nullptr;

  Settings settings{};  // mute is the player's; written back to settingsPath
  std::string settingsPath{};
};

// Connects, runs until the window is closed, gives the seat up. Returns the
// exit status (0).
int runJoin(Screen& screen, JoinRun& run);
