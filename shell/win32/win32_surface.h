// The Win32 side of a Canvas: the memory device context and the back buffer
// that the game draws into, and the copy of that buffer to a window.
//
// The back buffer is a 32-bit top-down DIB section, selected into its memory
// DC for the whole attachment, so the Canvas raster writes its pixels straight
// into the bitmap that BitBlt shows, and the GDI text backend is told to draw
// through the same DC (graphics/text_gdi.h).
#pragma once

#include <windows.h>

#include <cstdint>

#include "graphics/canvas.h"

// Makes a new memory DC and a width x height back buffer for `canvas`,
// releasing the ones of its earlier attachment.
void attach(Canvas& canvas, HWND window, int32_t width, int32_t height);

// For WM_PAINT: copies the whole back buffer to the window's client area
// (clipped by the paint DC to the invalid part) with one BitBlt.
void present(Canvas& canvas, HWND window);

// Marks the whole client area invalid without erasing the background.
void requestRepaint(HWND window);

// The memory DC and back buffer currently held for `canvas` (null when it was
// never attached); for tests of the attachment life cycle.
HDC surfaceMemoryDc(const Canvas& canvas);
HBITMAP surfaceBackBuffer(const Canvas& canvas);
