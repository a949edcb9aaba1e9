// The GDI text backend's Windows-only calls: where a canvas's pixels live
// for GDI, and the font it draws with.
#pragma once

#include <windows.h>

#include <cstdint>

#include "graphics/canvas.h"

// Tells the GDI text backend that `dc` holds the pixels `canvas` draws into
// now (a 32-bit top-down DIB section selected into it), so its text is drawn
// straight through that DC; a null `dc` forgets the canvas. The DC serves
// only while the canvas keeps those pixels: once it is attached to others,
// its text goes through a temporary DIB section until it is given a DC again.
void setTextDc(const Canvas& canvas, HDC dc);

// The game's face, "ＭＳ ゴシック", as code page 932 bytes: the program's
// ANSI code page must be 932 for GDI to find it by this name.
inline constexpr char kGdiGameFace[] = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";

// The game's font at `cellHeight` pixels; the caller deletes it.
HFONT createGameFont(int32_t cellHeight);
