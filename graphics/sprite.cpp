// Canvas::drawSprite: an image and mask pair of bitmap files combined with
// the back buffer as GDI's SRCPAINT then SRCAND blits do.
//
// Both files are scaled to width x height (nearest neighbour) and every bit
// of the rectangle at (x, y), clipped to the back buffer, becomes
// (D | mask) & image. When either file can't be read or decoded, or the size
// is <= 0, nothing is drawn at all; the files are looked for again at the
// next call. The decoded pictures come from the sprite cache
// (graphics/sprite_cache.h).
#include <algorithm>
#include <cstring>

#include "graphics/canvas.h"
#include "graphics/sprite_cache.h"

namespace {
// Four pixels at once (the compiler's vector extension: SSE2 on x86-64).
typedef uint32_t Pixels4 __attribute__((vector_size(16)));
}  // namespace

void Canvas::drawSprite(int32_t x, int32_t y, const char* imageFile, const char* maskFile,
                        int32_t spriteWidth, int32_t spriteHeight) {
  if (!attached() || spriteWidth <= 0 || spriteHeight <= 0) return;
  // The part of the rectangle inside the back buffer; a sprite wholly
  // outside it changes nothing and needs no files.
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(int64_t{x} + spriteWidth, width);
  const int64_t bottom = std::min<int64_t>(int64_t{y} + spriteHeight, height);
  if (left >= right || top >= bottom) return;

  SpritePair sprite;
  if (!lookupSpritePair(imageFile, maskFile, spriteWidth, spriteHeight, sprite)) return;
  markDrawn(left, top, right, bottom);

  // Local copies: the loop writes through `pixels`, which the compiler
  // can't otherwise tell apart from this object's fields.
  uint32_t* const target = pixels;
  const int64_t stride = width;
  const size_t count = static_cast<size_t>(right - left);
  for (int64_t row = top; row < bottom; ++row) {
    uint32_t* __restrict__ dst = target + row * stride + left;
    const size_t from = static_cast<size_t>((row - y) * spriteWidth + (left - x));
    const uint32_t* __restrict__ mask = sprite.mask + from;
    const uint32_t* __restrict__ image = sprite.image + from;
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
      Pixels4 d, m, c;
      std::memcpy(&d, dst + i, sizeof d);
      std::memcpy(&m, mask + i, sizeof m);
      std::memcpy(&c, image + i, sizeof c);
      d = (d | m) & c;
      std::memcpy(dst + i, &d, sizeof d);
    }
    for (; i < count; ++i) dst[i] = (dst[i] | mask[i]) & image[i];
  }
}
