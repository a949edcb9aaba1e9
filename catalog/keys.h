// The Win32 virtual-key codes: the key codes every program hands the game
// (dropCoin), writes into a record and routes its commands by. The Linux
// program and the page map their own keys to these; Windows delivers them.
#pragma once

#include <cstdint>

inline constexpr int32_t kVkBack = 0x08;
inline constexpr int32_t kVkTab = 0x09;
inline constexpr int32_t kVkReturn = 0x0D;
inline constexpr int32_t kVkShift = 0x10;
inline constexpr int32_t kVkControl = 0x11;
inline constexpr int32_t kVkMenu = 0x12;  // Alt
inline constexpr int32_t kVkPause = 0x13;
inline constexpr int32_t kVkCapital = 0x14;  // Caps Lock
inline constexpr int32_t kVkEscape = 0x1B;
inline constexpr int32_t kVkSpace = 0x20;
inline constexpr int32_t kVkPrior = 0x21;  // Page Up
inline constexpr int32_t kVkNext = 0x22;   // Page Down
inline constexpr int32_t kVkEnd = 0x23;
inline constexpr int32_t kVkHome = 0x24;
inline constexpr int32_t kVkLeft = 0x25;
inline constexpr int32_t kVkUp = 0x26;
inline constexpr int32_t kVkRight = 0x27;
inline constexpr int32_t kVkDown = 0x28;
inline constexpr int32_t kVkSnapshot = 0x2C;  // Print Screen
inline constexpr int32_t kVkInsert = 0x2D;
inline constexpr int32_t kVkDelete = 0x2E;
// '0'..'9' and 'A'..'Z' are their own codes.
inline constexpr int32_t kVkLeftWin = 0x5B;
inline constexpr int32_t kVkRightWin = 0x5C;
inline constexpr int32_t kVkApps = 0x5D;     // the context-menu key
inline constexpr int32_t kVkNumpad0 = 0x60;  // .. 0x69 for 9
inline constexpr int32_t kVkMultiply = 0x6A;
inline constexpr int32_t kVkAdd = 0x6B;
inline constexpr int32_t kVkSubtract = 0x6D;
inline constexpr int32_t kVkDecimal = 0x6E;
inline constexpr int32_t kVkDivide = 0x6F;
inline constexpr int32_t kVkF1 = 0x70;  // .. 0x87 for F24
inline constexpr int32_t kVkF4 = 0x73;
inline constexpr int32_t kVkF10 = 0x79;
inline constexpr int32_t kVkF11 = 0x7A;
inline constexpr int32_t kFunctionKeys = 24;
inline constexpr int32_t kVkNumLock = 0x90;
inline constexpr int32_t kVkScroll = 0x91;
inline constexpr int32_t kVkOem1 = 0xBA;  // ;:
inline constexpr int32_t kVkOemPlus = 0xBB;
inline constexpr int32_t kVkOemComma = 0xBC;
inline constexpr int32_t kVkOemMinus = 0xBD;
inline constexpr int32_t kVkOemPeriod = 0xBE;
inline constexpr int32_t kVkOem2 = 0xBF;  // /?
inline constexpr int32_t kVkOem3 = 0xC0;  // `~
inline constexpr int32_t kVkOem4 = 0xDB;  // [{
inline constexpr int32_t kVkOem5 = 0xDC;  // \|
inline constexpr int32_t kVkOem6 = 0xDD;  // ]}
inline constexpr int32_t kVkOem7 = 0xDE;  // '"

// Windows' default keyboard auto-repeat (keyboard delay 1, speed 31): the
// first repeat of a held key, then the rate of the rest. The page's held
// buttons repeat at the same pace.
inline constexpr int32_t kKeyRepeatDelayMilliseconds = 500;
inline constexpr int32_t kKeyRepeatMilliseconds = 33;
