// The player's settings kept between runs: a small key=value text file at
// $XDG_CONFIG_HOME/zelvora/settings (default ~/.config/zelvora/settings).
// Unknown or bad lines are ignored with one warning.
//
//   # comment
//   muted=1              0 or 1
//   chosen-scale=3       the scale the player chose with --scale, 1..kMaxScale
//                        (an older file's "scale" line, the window's last
//                        scale, is read as no choice)
//   fullscreen=1         0 or 1: the game was left in fullscreen
//   seen-how-to-play=1   0 or 1: the panel shown at the first start was seen
#pragma once

#include <cstdint>
#include <string>

struct Settings {
  bool muted = false;
  // The scale the player chose (--scale); 0 = none: the start scale follows
  // the display. A window resized by hand never changes it.
  int32_t scale = 0;
  bool seenHowToPlay = false;
  bool fullscreen = false;  // the next start opens fullscreen
  friend bool operator==(const Settings&, const Settings&) = default;
};

// What a run leaves for the next start: the scale the player chose with
// --scale in this run (0: none given, the remembered one stays), and whether
// the window was fullscreen at the end. The window's own size, however the
// player dragged it, is not kept: the next start fits the display again.
Settings settingsAfterRun(const Settings& before, int32_t scaleGiven, bool fullscreenAtEnd);

// A settings file is read only up to this size; the rest is not looked at.
inline constexpr size_t kMaxSettingsBytes = 64 * 1024;

// settings in the config folder (shell/sdl/user_folders.h); empty when there
// is none.
std::string settingsPath();

// Reads settings text. Blank lines and lines starting with '#' are skipped;
// spaces around the key and the value are ignored. A line that is not
// key=value, has an unknown key or a bad value is ignored; for any such line
// `warning` is one line naming the file, the first bad line and how many
// there were (empty when every line was good).
Settings parseSettings(const std::string& text, const std::string& fileName, std::string& warning);

// The text form of `settings`, readable by parseSettings.
std::string formatSettings(const Settings& settings);

// Reads the settings file at `path`: defaults without a file (and no
// warning); a file that can't be read gives the defaults and a warning.
Settings loadSettings(const std::string& path, std::string& warning);

// Writes the settings file (making its folder) to a temporary file beside
// it, then renames it over `path`. False with a one-line `error`.
bool saveSettings(const std::string& path, const Settings& settings, std::string& error);
