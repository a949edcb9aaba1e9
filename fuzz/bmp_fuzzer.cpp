// libFuzzer target for the .bmp reader: any input must give a picture that
// is consistent with its size, or no picture, without a crash, an
// out-of-bounds access, a huge allocation or a hang. A decoded picture is
// also scaled down and up to exercise the scaler on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "graphics/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<Bitmap> bitmap = decodeBmp(data, size);
  if (!bitmap) return 0;
  if (bitmap->width <= 0 || bitmap->height <= 0 || bitmap->width > kMaxBitmapSide ||
      bitmap->height > kMaxBitmapSide ||
      bitmap->pixels.size() != static_cast<size_t>(bitmap->width) * bitmap->height) {
    std::abort();
  }
  for (uint32_t pixel : bitmap->pixels) {
    if ((pixel & 0xFF000000u) != 0) std::abort();  // pixels are 0x00RRGGBB
  }
  const Bitmap small = scaleNearest(*bitmap, 15, 15);
  const Bitmap wide = scaleNearest(*bitmap, 33, 2);
  if (small.pixels.size() != 225 || wide.pixels.size() != 66) std::abort();
  return 0;
}
