// The About box, drawn as a modal overlay inside the main window. Like the
// Win32 dialog it has a caption, the program's icon, a version line, a
// notice line and an OK button, and behind them the 500 x 100 band of its own
// surface `aboutCanvas`, which the box's timer clears to black. The overlay
// is drawn over the game's frame in the window; the game's canvas is never
// touched by it. When keys, clicks and the timer act on the box is the input
// core's (shell/common/input_core.h).
#pragma once

#include <cstdint>

#include "catalog/window.h"
#include "graphics/canvas.h"
#include "shell/common/icon_file.h"
#include "shell/common/input_core.h"

// The box in main-window client pixels: the dialog's place and size (22, 17,
// 230 x 75 dialog units) at 1.5 pixels per unit across and 2 down, so that
// it fits the 384-pixel-wide client area.
inline constexpr int32_t kAboutLeft = 33;
inline constexpr int32_t kAboutTop = 34;
inline constexpr int32_t kAboutCaptionHeight = 22;
inline constexpr int32_t kAboutClientWidth = 345;
inline constexpr int32_t kAboutClientHeight = 150;
inline constexpr int32_t kAboutWidth = kAboutClientWidth + 2;
inline constexpr int32_t kAboutHeight = kAboutClientHeight + kAboutCaptionHeight + 2;

inline constexpr const char* kAboutCaption = "\xCA\xDE\xB0\xBC\xDE\xAE\xDD\x8F\xEE\x95\xF1";
inline constexpr const char* kAboutVersion = "Zelvora Version 1.0";
inline constexpr const char* kAboutNotice = "(C) 2026 Zelvora developers";

// Opening attaches `aboutCanvas` anew at the band's size and starts the box's
// timer.
void openAbout(AboutBox& box, Canvas& aboutCanvas, uint64_t nowMs);
// The box's timer: true when it fired (the band is cleared; show the box again).
bool aboutTimer(AboutBox& box, Canvas& aboutCanvas, uint64_t nowMs);

// Draws the whole box into `overlay` (kAboutWidth x kAboutHeight): frame,
// caption, the band copied from `aboutCanvas`, then the controls over it.
void drawAbout(Canvas& overlay, const Canvas& aboutCanvas, const IconPicture* icon);

// The part of the box at a point of the main window's client area.
AboutPart aboutPartAt(int32_t x, int32_t y);
