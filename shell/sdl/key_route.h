// What a key-down does in the window: the menu's commands as keys (the Win32
// accelerators), the keys the About box answers, and the rest for the game.
#pragma once

#include <SDL.h>

#include <cstdint>

enum class MainKeyAction {
  Ignore,     // a system key (Alt held, Alt itself, F10): Windows sends no key-down
  Game,       // a key-down for dropCoin, with `vk`
  OpenAbout,  // Alt+?, Alt+/ or F1
  Quit,       // Ctrl+Q or Alt+F4: the Exit command
};

struct MainKey {
  MainKeyAction action = MainKeyAction::Ignore;
  int32_t vk = 0;
};

MainKey routeMainKey(SDL_Keycode sym, SDL_Scancode scancode, Uint16 modifiers);

// Keys of the open About box: Enter and Space press its OK button, Esc and
// Alt+F4 cancel it. Every other key is swallowed by the box.
bool closesAbout(SDL_Keycode sym, Uint16 modifiers);
