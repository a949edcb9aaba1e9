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

// The largest whole scale (at least 1) at which the content fits in the
// display's whole usable area: the most a chosen scale may be.
int32_t largestScale(int32_t contentWidth, int32_t contentHeight, int32_t usableWidth,
                     int32_t usableHeight);

// The largest whole scale (at least 1) at which the content fits in a
// `windowWidth` x `windowHeight` client area, and where it goes: centred.
// A client area smaller than the content at 1:1 keeps the content's top-left
// corner in its top-left corner (on that axis), so the HUD stays in view.
struct Fit {
  int32_t scale = 1;
  FitRect content;  // the scaled content, in client pixels
};
Fit fitContent(int32_t contentWidth, int32_t contentHeight, int32_t windowWidth,
               int32_t windowHeight);

// Pixels as rows of 32-bit values, `pitch` pixels from one row to the next.
struct PixelRows {
  uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
};
struct ConstPixelRows {
  const uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
};

// Nearest-neighbour copy: the `from` rectangle of `source` (cut to the
// source) lands with its top-left corner at (x, y) of `target`, each source
// pixel a `scale` x `scale` block; whatever falls outside the target is cut.
void scalePixels(const ConstPixelRows& source, FitRect from, const PixelRows& target, int32_t x,
                 int32_t y, int32_t scale);
