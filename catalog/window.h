// The main window every program shows, and its About box: sizes and timings
// named once for the Windows, Linux and browser programs.
#pragma once

#include <cstdint>

// The client area of a 400 x 450 Win32 window with a menu bar under the
// default Windows 10 metrics: the machine region every window shows.
inline constexpr int32_t kClientWidth = 384;
inline constexpr int32_t kClientHeight = 391;

// What a window larger than the machine shows around it: the colour the back
// buffer is cleared to each tick, black, which is also every edge pixel of the
// machine region (the cabinet's pictures lie inside it), so the margins carry
// the machine's own dark surround on to the window's edges.
inline constexpr uint32_t kWindowMarginColor = 0x00000000;

// The About box's own surface, and its timer that clears it to black.
inline constexpr int32_t kAboutBandWidth = 500;
inline constexpr int32_t kAboutBandHeight = 100;
inline constexpr int32_t kAboutTimerMilliseconds = 50;

// A tick that starts within this much of its time keeps the 200 ms rhythm,
// so that the wake-up delay of an event loop does not slow the game down.
inline constexpr int32_t kTickOnTimeMilliseconds = 10;
