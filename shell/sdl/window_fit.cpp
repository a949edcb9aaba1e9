#include "shell/sdl/window_fit.h"

#include <algorithm>
#include <cstring>

namespace {

// The largest whole s >= 1 with s * content <= limit on both axes, where the
// limits are `numerator / denominator` of the area (64-bit: no overflow for
// any int32 sizes).
int32_t scaleWithin(int32_t contentWidth, int32_t contentHeight, int32_t areaWidth,
                    int32_t areaHeight, int64_t numerator, int64_t denominator) {
  if (contentWidth <= 0 || contentHeight <= 0) return 1;
  const int64_t across = (int64_t{areaWidth} * numerator) / (int64_t{contentWidth} * denominator);
  const int64_t down = (int64_t{areaHeight} * numerator) / (int64_t{contentHeight} * denominator);
  return static_cast<int32_t>(std::clamp<int64_t>(std::min(across, down), 1, INT32_MAX));
}

// Where content of `size` goes in `room`: centred, or at 0 when it is larger.
int32_t centred(int32_t size, int32_t room) {
  return size >= room ? 0 : static_cast<int32_t>((int64_t{room} - size) / 2);
}

// `blocks` source pixels, each `scale` times over; the usual scales with the
// count known to the compiler, so the copy unrolls.
template <int32_t kScale>
uint32_t* wholeBlocks(uint32_t* put, const uint32_t* next, int64_t blocks) {
  for (int64_t i = 0; i < blocks; ++i) {
    const uint32_t value = next[i];
    for (int32_t k = 0; k < kScale; ++k) put[k] = value;
    put += kScale;
  }
  return put;
}

uint32_t* wholeBlocks(uint32_t* put, const uint32_t* next, int64_t blocks, int32_t scale) {
  for (int64_t i = 0; i < blocks; ++i) {
    std::fill_n(put, scale, next[i]);
    put += scale;
  }
  return put;
}

}  // namespace

int32_t startScale(int32_t contentWidth, int32_t contentHeight, int32_t usableWidth,
                   int32_t usableHeight) {
  return scaleWithin(contentWidth, contentHeight, usableWidth, usableHeight, 4, 5);
}

int32_t largestScale(int32_t contentWidth, int32_t contentHeight, int32_t usableWidth,
                     int32_t usableHeight) {
  return scaleWithin(contentWidth, contentHeight, usableWidth, usableHeight, 1, 1);
}

Fit fitContent(int32_t contentWidth, int32_t contentHeight, int32_t windowWidth,
               int32_t windowHeight) {
  Fit fit;
  fit.scale = scaleWithin(contentWidth, contentHeight, windowWidth, windowHeight, 1, 1);
  const int64_t width = int64_t{std::max(contentWidth, 0)} * fit.scale;
  const int64_t height = int64_t{std::max(contentHeight, 0)} * fit.scale;
  fit.content.width = static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
  fit.content.height = static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX));
  fit.content.x = centred(fit.content.width, windowWidth);
  fit.content.y = centred(fit.content.height, windowHeight);
  return fit;
}

void scalePixels(const ConstPixelRows& source, FitRect from, const PixelRows& target, int32_t x,
                 int32_t y, int32_t scale) {
  if (source.pixels == nullptr || target.pixels == nullptr || scale < 1) return;
  // The part of `from` inside the source.
  const int32_t left = std::max(from.x, 0);
  const int32_t top = std::max(from.y, 0);
  const int32_t right = static_cast<int32_t>(
      std::min<int64_t>(int64_t{from.x} + std::max(from.width, 0), source.width));
  const int32_t bottom = static_cast<int32_t>(
      std::min<int64_t>(int64_t{from.y} + std::max(from.height, 0), source.height));
  if (left >= right || top >= bottom) return;
  // Target columns and rows covered, cut to the target (64-bit: a large
  // scale or offset cannot overflow).
  const int64_t originX = int64_t{x} + int64_t{left - from.x} * scale;
  const int64_t originY = int64_t{y} + int64_t{top - from.y} * scale;
  const int64_t x0 = std::max<int64_t>(originX, 0);
  const int64_t x1 = std::min<int64_t>(originX + int64_t{right - left} * scale, target.width);
  const int64_t y0 = std::max<int64_t>(originY, 0);
  const int64_t y1 = std::min<int64_t>(originY + int64_t{bottom - top} * scale, target.height);
  if (x0 >= x1 || y0 >= y1) return;
  const size_t rowBytes = static_cast<size_t>(x1 - x0) * sizeof(uint32_t);
  int64_t lastSourceRow = -1;
  const uint32_t* lastRow = nullptr;
  for (int64_t ty = y0; ty < y1; ++ty) {
    uint32_t* out = target.pixels + ty * target.pitch + x0;
    const int64_t sy = top + (ty - originY) / scale;
    if (sy == lastSourceRow) {
      // The rows of one block are copies of its first row.
      std::memcpy(out, lastRow, rowBytes);
      continue;
    }
    const uint32_t* in = source.pixels + sy * source.pitch;
    if (scale == 1) {
      std::memcpy(out, in + left + (x0 - originX), rowBytes);
    } else {
      // A first block cut by the left edge, whole blocks, a last one cut by
      // the right edge.
      const uint32_t* next = in + left + (x0 - originX) / scale;
      const int64_t head = std::min<int64_t>(scale - (x0 - originX) % scale, x1 - x0);
      uint32_t* put = out;
      uint32_t* const end = out + (x1 - x0);
      std::fill_n(put, head, *next++);
      put += head;
      const int64_t blocks = (end - put) / scale;
      switch (scale) {
        case 2:
          put = wholeBlocks<2>(put, next, blocks);
          break;
        case 3:
          put = wholeBlocks<3>(put, next, blocks);
          break;
        case 4:
          put = wholeBlocks<4>(put, next, blocks);
          break;
        default:
          put = wholeBlocks(put, next, blocks, scale);
          break;
      }
      next += blocks;
      if (put < end) std::fill(put, end, *next);
    }
    lastSourceRow = sy;
    lastRow = out;
  }
}
