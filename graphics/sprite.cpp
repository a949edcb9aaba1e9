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
#include <bit>
#include <cstring>

#include "graphics/canvas.h"
#include "graphics/sprite_cache.h"

namespace {
// Four pixels at once (the compiler's vector extension: an SSE2 register on
// x86-64).
typedef uint32_t Pixels4 __attribute__((vector_size(16)));
constexpr size_t kGroup = sizeof(Pixels4) / sizeof(uint32_t);

Pixels4 loadGroup(const uint32_t* from) {
  Pixels4 group;
  std::memcpy(&group, from, sizeof group);
  return group;
}

void storeGroup(uint32_t* to, Pixels4 group) {
  std::memcpy(to, &group, sizeof group);
}

Pixels4 blendGroup(const uint32_t* dst, const uint32_t* mask, const uint32_t* image) {
  return (loadGroup(dst) | loadGroup(mask)) & loadGroup(image);
}

// One row of `count` pixels: dst becomes (dst | mask) & image.
//
// The blend is idempotent: ((d | m) & c | m) & c == (d | m) & c. So a row
// that is not a whole number of groups ends with one group laid flush with
// its end, overlapping pixels already blended, which gives them again the
// value they have. That last group is read before any group of the row is
// written: reading pixels just written by an overlapping, differently aligned
// store would stall the processor on every row.
//
// A row of at most kGroups groups (a 15-pixel coin row is four) is read
// whole into registers, then written.
template <size_t kGroups>
void blendShortRow(uint32_t* __restrict__ dst, const uint32_t* __restrict__ mask,
                   const uint32_t* __restrict__ image, size_t count) {
  Pixels4 blended[kGroups];
  size_t at[kGroups];
  for (size_t g = 0; g < kGroups; ++g) {
    at[g] = std::min(g * kGroup, count - kGroup);
    blended[g] = blendGroup(dst + at[g], mask + at[g], image + at[g]);
  }
  for (size_t g = 0; g < kGroups; ++g) storeGroup(dst + at[g], blended[g]);
}

void blendLongRow(uint32_t* __restrict__ dst, const uint32_t* __restrict__ mask,
                  const uint32_t* __restrict__ image, size_t count) {
  const size_t last = count - kGroup;
  const Pixels4 tail = blendGroup(dst + last, mask + last, image + last);
  for (size_t i = 0; i < last; i += kGroup) {
    storeGroup(dst + i, blendGroup(dst + i, mask + i, image + i));
  }
  storeGroup(dst + last, tail);
}

void blendRowNarrow(uint32_t* __restrict__ dst, const uint32_t* __restrict__ mask,
                    const uint32_t* __restrict__ image, size_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] = (dst[i] | mask[i]) & image[i];
}

// A picture used as its own mask: (d | c) & c == c, so the row is the
// picture's row and the back buffer need not be read.
void copyRow(uint32_t* __restrict__ dst, const uint32_t* __restrict__ image,
             const uint32_t* __restrict__, size_t count) {
  std::memcpy(dst, image, count * sizeof *dst);
}

// Every row of the clipped rectangle, each row `count` pixels wide.
template <void (*BlendRow)(uint32_t*, const uint32_t*, const uint32_t*, size_t)>
void blendRows(uint32_t* dst, const uint32_t* mask, const uint32_t* image, size_t count,
               int64_t rows, int64_t dstStride, int64_t spriteStride) {
  for (int64_t row = 0; row < rows; ++row) {
    BlendRow(dst, mask, image, count);
    dst += dstStride;
    mask += spriteStride;
    image += spriteStride;
  }
}
#if defined(__x86_64__)
// Eight pixels at once, on processors with AVX2 (told at run time: the
// program is built for every x86-64). The vectors live only inside the
// functions built for AVX2.
typedef uint32_t Pixels8 __attribute__((vector_size(32)));
constexpr size_t kWideGroup = sizeof(Pixels8) / sizeof(uint32_t);

// A row of 9 to 16 pixels (a coin's) as two groups of eight, the second
// flush with the row's end (at `second`); both are read before either is
// written, as blendShortRow does.
__attribute__((target("avx2"), always_inline)) inline void blendRowOf16(uint32_t* d,
                                                                        const uint32_t* m,
                                                                        const uint32_t* c,
                                                                        size_t second) {
  Pixels8 d0, m0, c0, d1, m1, c1;
  std::memcpy(&d0, d, sizeof d0);
  std::memcpy(&m0, m, sizeof m0);
  std::memcpy(&c0, c, sizeof c0);
  std::memcpy(&d1, d + second, sizeof d1);
  std::memcpy(&m1, m + second, sizeof m1);
  std::memcpy(&c1, c + second, sizeof c1);
  d0 = (d0 | m0) & c0;
  d1 = (d1 | m1) & c1;
  std::memcpy(d, &d0, sizeof d0);
  std::memcpy(d + second, &d1, sizeof d1);
}

// The rows of 9 to 16 pixels whose bit is set in `chosen`.
__attribute__((target("avx2"))) void blendChosenRowsOf16(uint32_t* dst, const uint32_t* mask,
                                                         const uint32_t* image, size_t count,
                                                         uint64_t chosen, int64_t dstStride,
                                                         int64_t spriteStride) {
  const size_t second = count - kWideGroup;
  for (; chosen; chosen &= chosen - 1) {
    const int64_t row = std::countr_zero(chosen);
    uint32_t* const d = dst + row * dstStride;
    const uint32_t* const m = mask + row * spriteStride;
    const uint32_t* const c = image + row * spriteStride;
    blendRowOf16(d, m, c, second);
  }
}

// Every row of more than 16 pixels, in groups of eight; the last group, flush
// with the row's end, is read before the row is written, as blendLongRow
// does.
__attribute__((target("avx2"))) void blendLongRowsWide(uint32_t* dst, const uint32_t* mask,
                                                       const uint32_t* image, size_t count,
                                                       int64_t rows, int64_t dstStride,
                                                       int64_t spriteStride) {
  const size_t last = count - kWideGroup;
  for (int64_t row = 0; row < rows; ++row) {
    Pixels8 td, tm, tc;
    std::memcpy(&td, dst + last, sizeof td);
    std::memcpy(&tm, mask + last, sizeof tm);
    std::memcpy(&tc, image + last, sizeof tc);
    const Pixels8 tail = (td | tm) & tc;
    for (size_t i = 0; i < last; i += kWideGroup) {
      Pixels8 d, m, c;
      std::memcpy(&d, dst + i, sizeof d);
      std::memcpy(&m, mask + i, sizeof m);
      std::memcpy(&c, image + i, sizeof c);
      d = (d | m) & c;
      std::memcpy(dst + i, &d, sizeof d);
    }
    std::memcpy(dst + last, &tail, sizeof tail);
    dst += dstStride;
    mask += spriteStride;
    image += spriteStride;
  }
}

// The chosen rows of sprites 9 to 16 pixels wide, without a call or a test
// per sprite.
__attribute__((target("avx2"))) void blendBatchOf16(uint32_t* pixels, int64_t dstStride,
                                                    const Canvas::BatchedSprite* sprites,
                                                    size_t count, const uint32_t* const images[2],
                                                    const uint32_t* const masks[2],
                                                    size_t spriteWidth, uint32_t allRows) {
  const size_t second = spriteWidth - kWideGroup;
  for (size_t n = 0; n < count; ++n) {
    const Canvas::BatchedSprite& sprite = sprites[n];
    uint32_t* const dst = pixels + int64_t{sprite.y} * dstStride + sprite.x;
    const uint32_t* const mask = masks[sprite.picture];
    const uint32_t* const image = images[sprite.picture];
    for (uint32_t rows = sprite.rows & allRows; rows != 0; rows &= rows - 1) {
      const int32_t row = std::countr_zero(rows);
      uint32_t* const d = dst + row * dstStride;
      const uint32_t* const m = mask + static_cast<size_t>(row) * spriteWidth;
      const uint32_t* const c = image + static_cast<size_t>(row) * spriteWidth;
      blendRowOf16(d, m, c, second);
    }
  }
}

bool& wideBlendOn() {
  static bool on = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return on;
}
#endif

bool wideBlend() {
#if defined(__x86_64__)
  return wideBlendOn();
#else
  return false;
#endif
}

// The rows of the clipped rectangle whose bit is set in `chosen` (bit r:
// row r of the clipped rectangle).
template <void (*BlendRow)(uint32_t*, const uint32_t*, const uint32_t*, size_t)>
void blendChosenRows(uint32_t* dst, const uint32_t* mask, const uint32_t* image, size_t count,
                     uint64_t chosen, int64_t dstStride, int64_t spriteStride) {
  for (; chosen; chosen &= chosen - 1) {
    const int64_t row = std::countr_zero(chosen);
    BlendRow(dst + row * dstStride, mask + row * spriteStride, image + row * spriteStride, count);
  }
}
}  // namespace

bool wideSpriteBlend() {
  return wideBlend();
}

bool setWideSpriteBlend(bool on) {
#if defined(__x86_64__)
  static const bool available = wideBlendOn();
  wideBlendOn() = on && available;
#else
  (void)on;
#endif
  return wideBlend();
}

void Canvas::drawSprite(int32_t x, int32_t y, const char* imageFile, const char* maskFile,
                        int32_t spriteWidth, int32_t spriteHeight) {
  if (!attached() || spriteWidth <= 0 || spriteHeight <= 0) return;
  // A sprite wholly outside the back buffer changes nothing and needs no
  // files.
  if (int64_t{x} + spriteWidth <= 0 || x >= width || int64_t{y} + spriteHeight <= 0 ||
      y >= height) {
    return;
  }
  SpritePair sprite;
  if (!lookupSpritePair(imageFile, maskFile, spriteWidth, spriteHeight, sprite)) return;
  drawSpriteRows(x, y, sprite.image, sprite.mask, spriteWidth, spriteHeight, ~uint64_t{0});
}

void Canvas::drawSpriteRows(int32_t x, int32_t y, const uint32_t* image, const uint32_t* mask,
                            int32_t spriteWidth, int32_t spriteHeight, uint64_t rowBits) {
  if (!attached() || spriteWidth <= 0 || spriteHeight <= 0 || rowBits == 0) return;
  // The part of the rectangle inside the back buffer.
  const int64_t left = std::max<int64_t>(x, 0);
  int64_t top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(int64_t{x} + spriteWidth, width);
  int64_t bottom = std::min<int64_t>(int64_t{y} + spriteHeight, height);
  if (left >= right || top >= bottom) return;
  // Only the rows from the first to the last one asked for.
  if (rowBits != ~uint64_t{0}) {
    const int64_t first = std::countr_zero(rowBits);
    const int64_t last = rowBits >> 63 ? int64_t{spriteHeight} - 1 : 63 - std::countl_zero(rowBits);
    top = std::max<int64_t>(top, int64_t{y} + first);
    bottom = std::min<int64_t>(bottom, int64_t{y} + last + 1);
    if (top >= bottom) return;
  }
  // Most coins of a frame land inside the box already drawn, which then
  // stays as it is.
  if (!drawnCovers(left, top, right, bottom)) markDrawn(left, top, right, bottom);

  uint32_t* const dst = pixels + top * width + left;
  const size_t from = static_cast<size_t>((top - y) * spriteWidth + (left - x));
  const size_t count = static_cast<size_t>(right - left);
  const int64_t rows = bottom - top;
  const int32_t firstRow = static_cast<int32_t>(top - y);
  if (rowBits != ~uint64_t{0} && spriteHeight <= 64) {
    // Only the rows asked for, as bits from the first clipped row on.
    uint64_t chosen = rowBits >> firstRow;
    if (rows < 64) chosen &= (uint64_t{1} << rows) - 1;
    if (image == mask) {
      blendChosenRows<copyRow>(dst, mask + from, image + from, count, chosen, width, spriteWidth);
#if defined(__x86_64__)
    } else if (count > kWideGroup && count <= 2 * kWideGroup && wideBlend()) {
      blendChosenRowsOf16(dst, mask + from, image + from, count, chosen, width, spriteWidth);
#endif
    } else if (count > 4 * kGroup) {
      blendChosenRows<blendLongRow>(dst, mask + from, image + from, count, chosen, width,
                                    spriteWidth);
    } else if (count > 3 * kGroup) {
      blendChosenRows<blendShortRow<4>>(dst, mask + from, image + from, count, chosen, width,
                                        spriteWidth);
    } else if (count > 2 * kGroup) {
      blendChosenRows<blendShortRow<3>>(dst, mask + from, image + from, count, chosen, width,
                                        spriteWidth);
    } else if (count >= kGroup) {
      blendChosenRows<blendShortRow<2>>(dst, mask + from, image + from, count, chosen, width,
                                        spriteWidth);
    } else {
      blendChosenRows<blendRowNarrow>(dst, mask + from, image + from, count, chosen, width,
                                      spriteWidth);
    }
    return;
  }
  if (rowBits != ~uint64_t{0}) {
    // Row by row, skipping the rows not asked for; rows from 64 on follow
    // bit 63.
    for (int64_t row = 0; row < rows; ++row) {
      const int64_t spriteRow = firstRow + row;
      if (spriteRow < 64 && !((rowBits >> spriteRow) & 1u)) continue;
      const size_t at = from + static_cast<size_t>(row * spriteWidth);
      uint32_t* const to = dst + row * width;
      if (image == mask) {
        copyRow(to, image + at, mask + at, count);
      } else if (count > 4 * kGroup) {
        blendLongRow(to, mask + at, image + at, count);
      } else if (count > 3 * kGroup) {
        blendShortRow<4>(to, mask + at, image + at, count);
      } else if (count > 2 * kGroup) {
        blendShortRow<3>(to, mask + at, image + at, count);
      } else if (count >= kGroup) {
        blendShortRow<2>(to, mask + at, image + at, count);
      } else {
        blendRowNarrow(to, mask + at, image + at, count);
      }
    }
    return;
  }
  if (image == mask) {
    blendRows<copyRow>(dst, mask + from, image + from, count, rows, width, spriteWidth);
#if defined(__x86_64__)
  } else if (count > 2 * kWideGroup && wideBlend()) {
    blendLongRowsWide(dst, mask + from, image + from, count, rows, width, spriteWidth);
#endif
  } else if (count > 4 * kGroup) {
    blendRows<blendLongRow>(dst, mask + from, image + from, count, rows, width, spriteWidth);
  } else if (count > 3 * kGroup) {
    blendRows<blendShortRow<4>>(dst, mask + from, image + from, count, rows, width, spriteWidth);
  } else if (count > 2 * kGroup) {
    blendRows<blendShortRow<3>>(dst, mask + from, image + from, count, rows, width, spriteWidth);
  } else if (count >= kGroup) {
    blendRows<blendShortRow<2>>(dst, mask + from, image + from, count, rows, width, spriteWidth);
  } else {
    blendRows<blendRowNarrow>(dst, mask + from, image + from, count, rows, width, spriteWidth);
  }
}

void Canvas::drawSpriteBatch(const BatchedSprite* sprites, size_t count,
                             const uint32_t* const images[2], const uint32_t* const masks[2],
                             int32_t spriteWidth, int32_t spriteHeight) {
  if (!attached() || count == 0 || spriteWidth <= 0 || spriteHeight <= 0 || spriteHeight > 32) {
    return;
  }
  int32_t left = sprites[0].x, top = sprites[0].y, right = left, bottom = top;
  bool knownPictures = true;
  for (size_t n = 0; n < count; ++n) {
    left = std::min(left, sprites[n].x);
    right = std::max(right, sprites[n].x);
    top = std::min(top, sprites[n].y);
    bottom = std::max(bottom, sprites[n].y);
    knownPictures = knownPictures && (sprites[n].picture == 0 || sprites[n].picture == 1);
  }
  // The box of every sprite of the batch (the clear after it finds black or
  // drawn pixels in the rest).
  markDrawn(left, top, int64_t{right} + spriteWidth, int64_t{bottom} + spriteHeight);
#if defined(__x86_64__)
  const bool inside = left >= 0 && top >= 0 && int64_t{right} + spriteWidth <= width &&
                      int64_t{bottom} + spriteHeight <= height;
  if (inside && knownPictures && spriteWidth > static_cast<int32_t>(kWideGroup) &&
      spriteWidth <= static_cast<int32_t>(2 * kWideGroup) && images[0] != masks[0] &&
      images[1] != masks[1] && wideBlend()) {
    const uint32_t allRows = ~uint32_t{0} >> (32 - spriteHeight);
    blendBatchOf16(pixels, width, sprites, count, images, masks, static_cast<size_t>(spriteWidth),
                   allRows);
    return;
  }
#endif
  for (size_t n = 0; n < count; ++n) {
    const BatchedSprite& sprite = sprites[n];
    if (sprite.picture != 0 && sprite.picture != 1) continue;
    drawSpriteRows(sprite.x, sprite.y, images[sprite.picture], masks[sprite.picture], spriteWidth,
                   spriteHeight, sprite.rows);
  }
}
