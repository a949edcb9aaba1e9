// The player's settings kept between runs: a small key=value text file at
// $XDG_CONFIG_HOME/zelvora/settings (default ~/.config/zelvora/settings).
// Unknown or bad lines are ignored with one warning.
#pragma once

#include <cstdint>
#include <string>

struct Settings {
  bool muted = false;
  int32_t scale = 0;  // the last window scale; 0 = not set (fit the display)
  bool seenHowToPlay = false;
};
