// Nearest-neighbour scaling of a decoded picture.
//
// Destination pixel (dx, dy) takes source pixel
// (floor(dx * srcW / dstW), floor(dy * srcH / dstH)): the left and top
// source pixels are always used, and a picture scaled to its own size is an
// exact copy. An empty source gives a black picture of the requested size; a
// requested width or height <= 0 gives an empty picture.
#include <cstdint>

#include "graphics/bitmap.h"

Bitmap scaleNearest(const Bitmap& source, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return Bitmap();
  Bitmap result(width, height);
  if (source.width <= 0 || source.height <= 0 ||
      source.pixels.size() < static_cast<size_t>(source.width) * source.height) {
    return result;
  }
  const uint64_t srcW = static_cast<uint64_t>(source.width);
  const uint64_t srcH = static_cast<uint64_t>(source.height);
  for (int32_t dy = 0; dy < height; ++dy) {
    const uint64_t sy = static_cast<uint64_t>(dy) * srcH / static_cast<uint64_t>(height);
    const uint32_t* srcRow = source.pixels.data() + sy * srcW;
    uint32_t* dstRow = result.pixels.data() + static_cast<size_t>(dy) * width;
    for (int32_t dx = 0; dx < width; ++dx) {
      dstRow[dx] = srcRow[static_cast<uint64_t>(dx) * srcW / static_cast<uint64_t>(width)];
    }
  }
  return result;
}
