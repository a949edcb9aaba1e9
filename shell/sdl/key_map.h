// The Win32 virtual-key code of an SDL key, as the game's key-down handler
// receives it on Windows, and the key-down the input core takes.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "shell/common/input_core.h"

// 0 for a key that has no virtual-key code. Letters and digits follow the
// key's symbol; a letter key of a non-Latin layout falls back to its position.
int32_t virtualKeyFor(SDL_Keycode sym, SDL_Scancode scancode);

// An SDL key-down as the input core takes it: its code, the ASCII character
// its symbol names, and Shift, Ctrl, Alt and the logo key (Caps Lock and
// Num Lock are no modifiers to it).
KeyDown keyDownFor(const SDL_Keysym& key, bool repeat);
