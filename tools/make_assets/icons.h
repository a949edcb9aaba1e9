// The program's icons: 16-colour .ico files for the Win32 resources and PNG
// icons for the Linux desktop, all of one picture, a gold "Z" coin.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/bitmap.h"
#include "tools/make_assets/raster.h"

// The icon picture at size x size on a transparent ground, anti-aliased.
Layer drawIconArt(int32_t size);

// One image of an .ico file: 4 bits per pixel in the standard 16 colours,
// with its AND mask (set where transparent).
struct IconImage {
  int32_t size = 0;
  std::vector<uint8_t> colorIndex;   // size * size palette indices, rows top-down
  std::vector<uint8_t> transparent;  // size * size flags
};
IconImage quantiseIcon(const Layer& art);
std::vector<uint8_t> encodeIco(const std::vector<IconImage>& images);
// The quantised icon as plain pixels (transparent shown as `background`), for review.
Bitmap iconPreview(const IconImage& icon, uint32_t background);

inline constexpr int32_t kPngIconSizes[] = {16, 32, 48, 64, 128, 256};
// Up to this size a desktop icon is the window icon's image itself: the
// picture in the 16 colours, each pixel opaque or clear as its mask says.
// Larger ones are the same picture drawn at their size, anti-aliased.
inline constexpr int32_t kLargestPixelIcon = 32;
Layer desktopIcon(int32_t size);
// An 8-bit RGBA PNG of the layer (clear pixels written as transparent black).
std::vector<uint8_t> encodeRgbaPng(const Layer& layer);
