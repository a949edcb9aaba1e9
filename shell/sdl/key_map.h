// The Win32 virtual-key code of an SDL key, as the game's key-down handler
// receives it on Windows.
#pragma once

#include <SDL.h>

#include <cstdint>

// Virtual-key codes the shell itself looks at.
inline constexpr int32_t kVkReturn = 0x0D;
inline constexpr int32_t kVkShift = 0x10;
inline constexpr int32_t kVkControl = 0x11;
inline constexpr int32_t kVkMenu = 0x12;  // Alt
inline constexpr int32_t kVkEscape = 0x1B;
inline constexpr int32_t kVkSpace = 0x20;
inline constexpr int32_t kVkUp = 0x26;
inline constexpr int32_t kVkDown = 0x28;
inline constexpr int32_t kVkF1 = 0x70;
inline constexpr int32_t kVkF4 = 0x73;
inline constexpr int32_t kVkF10 = 0x79;

// 0 for a key that has no virtual-key code. Letters and digits follow the
// key's symbol; a letter key of a non-Latin layout falls back to its position.
int32_t virtualKeyFor(SDL_Keycode sym, SDL_Scancode scancode);
