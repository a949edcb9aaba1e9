// The About box, drawn as a modal overlay inside the main window. Like the
// Win32 dialog it has a caption, the program's icon, a version line, a
// notice line and an OK button; it is drawn in the game's own look (the
// panels' dark blue, gold frames, the panels' pixel font), with buttons large
// enough for a finger on a phone. The box's own surface `aboutCanvas` and
// its timer are kept as the Win32 box has them, but its black band is not
// shown: that is the Windows dialog's, whose window procedure draws it. The overlay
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
// caption with its close button, icon, version and notice, OK.
// `aboutCanvas` is not drawn (see above).
void drawAbout(Canvas& overlay, const Canvas& aboutCanvas, const IconPicture* icon);

// The OK and close buttons are at least this large on both axes (main-window
// client pixels): 48 CSS pixels on a phone page that shows the 384-pixel-wide
// machine across a 360-pixel-wide screen.
inline constexpr int32_t kAboutButtonLeast = 52;

// Where a button of the box lies in the main window's client area (right
// and bottom excluded); empty for AboutPart::None. aboutPartAt hit-tests
// these same rectangles.
CanvasRect aboutButtonRect(AboutPart part);

// The part of the box at a point of the main window's client area.
AboutPart aboutPartAt(int32_t x, int32_t y);
