// What a key-down does in the window: the menu's commands as keys (the Win32
// accelerators), the Linux program's own commands (pause, mute, how to
// play), the keys the About box and the how-to-play panel answer, and
// the rest for the game. (F11 and Alt+Enter, fullscreen, belong to the screen.)
#pragma once

#include <SDL.h>

#include <cstdint>

enum class MainKeyAction {
  Ignore,     // a system key (Alt held, Alt itself, F10): Windows sends no key-down
  Game,       // a key-down for dropCoin, with `vk`
  OpenAbout,  // Alt+?, Alt+/ or F1
  Quit,       // Ctrl+Q or Alt+F4: the Exit command
  Pause,      // P: pauses the machine, or lets it run on
  Mute,       // M: silences the cues, or lets them sound again
  HowToPlay,  // H: the how-to-play panel
};

struct MainKey {
  MainKeyAction action = MainKeyAction::Ignore;
  int32_t vk = 0;
};

// P, M and H (as letters, so on any layout) count with Shift or Caps Lock
// but not with Ctrl, Alt or the logo key. While the machine is paused the
// game's keys do nothing: a paused machine takes no coins.
MainKey routeMainKey(SDL_Keycode sym, SDL_Scancode scancode, Uint16 modifiers);

// The main window's key-down while the machine is paused: the commands work,
// every key for the game is ignored.
MainKey routePausedKey(SDL_Keycode sym, SDL_Scancode scancode, Uint16 modifiers);

// Whether a key-down closes the open how-to-play panel: any key but a
// modifier on its own (and an auto-repeat) closes it. Ctrl+Q still quits.
bool closesHowToPlay(SDL_Keycode sym, bool repeat);

// Keys of the open About box: Enter and Space press its OK button, Esc and
// Alt+F4 cancel it. Every other key is swallowed by the box.
bool closesAbout(SDL_Keycode sym, Uint16 modifiers);
