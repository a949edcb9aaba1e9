// Windows only: a 32-bit DIB section with its rows top-down, the layout of a
// Canvas's pixels (0x00RRGGBB, `width` pixels per row), for the code that
// lets GDI draw on, or copy into, such pixels.
#pragma once

#include <windows.h>

#include <cstdint>

// Null when GDI makes none; `bits` then stays null too.
inline HBITMAP createTopDownDib(HDC dc, int32_t width, int32_t height, void*& bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: rows top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  bits = nullptr;
  return CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}
