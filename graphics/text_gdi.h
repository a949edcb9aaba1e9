// The GDI text backend's one Windows-only call: where a canvas's pixels live
// for GDI.
#pragma once

#include <windows.h>

#include "graphics/canvas.h"

// Tells the GDI text backend that `dc` holds the pixels `canvas` draws into
// now (a 32-bit top-down DIB section selected into it), so its text is drawn
// straight through that DC; a null `dc` forgets the canvas. The DC serves
// only while the canvas keeps those pixels: once it is attached to others,
// its text goes through a temporary DIB section until it is given a DC again.
void setTextDc(const Canvas& canvas, HDC dc);
