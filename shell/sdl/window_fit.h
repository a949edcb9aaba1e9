// How large the window shows the machine: whole-number scales only, so every
// machine pixel is a square block of screen pixels.
#pragma once

#include <cstdint>

struct FitRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The largest whole scale (at least 1) at which a `contentWidth` x
// `contentHeight` window fits in about 80% of the display's usable area.
int32_t startScale(int32_t contentWidth, int32_t contentHeight, int32_t usableWidth,
                   int32_t usableHeight);

// The largest whole scale (at least 1) at which the content fits in a
// `windowWidth` x `windowHeight` client area, and where it goes: centred.
struct Fit {
  int32_t scale = 1;
  FitRect content;  // the scaled content, in client pixels
};
Fit fitContent(int32_t contentWidth, int32_t contentHeight, int32_t windowWidth,
               int32_t windowHeight);
