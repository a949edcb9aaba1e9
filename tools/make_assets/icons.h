// The program's icons: 16-colour .ico files for the Win32 resources and PNG
// icons for the Linux desktop entry, all of one picture, a gold "Z" coin.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/bitmap.h"
#include "tools/make_assets/raster.h"

// The icon picture at size x size; with `tile` it lies on an opaque square
// (for formats without transparency), otherwise on a transparent ground.
Layer drawIconArt(int32_t size, bool tile);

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
