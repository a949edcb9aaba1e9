// A rectangle of canvas pixels: left, top, right, bottom. The machine keeps
// its reel and lamp cells in it, the canvas draws and measures with it.
#pragma once

#include <cstdint>

struct CanvasRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  friend bool operator==(const CanvasRect&, const CanvasRect&) = default;
};
