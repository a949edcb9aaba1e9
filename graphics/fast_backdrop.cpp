// The fast renderer's backdrop: the backdrop's sprites composed once into a
// picture of their own, kept, and copied into each frame.
//
// The renderer composes a backdrop only right after the frame's clear, over
// black (the fast clear leaves out only the back picture's box, which the
// back picture overwrites whole), and what it draws depends on nothing but
// the sprites' pictures, places and sizes. So
// drawing them one over the other into a black box of their own and copying
// that box gives the frame exactly the pixels drawing them into the frame
// does. A composed box is kept for each set of sprites, positions and
// decoded pictures (the sprite cache numbers every decode), so the frame
// copies one box instead of blending five pictures into each other.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "graphics/fast_paths.h"

namespace {

// A backdrop larger than this (never in the game) is drawn sprite by sprite.
constexpr int64_t kMaxComposedPixels = int64_t{512} * 512;
// Six strokes, with and without the banner, and some to spare.
constexpr size_t kKeptBoxes = 16;

// What a composed box is made of.
struct BoxKey {
  int32_t count = 0;
  std::array<int32_t, 4 * kMaxBackdropSprites> geometry{};
  std::array<uint64_t, 2 * kMaxBackdropSprites> versions{};
  std::array<uint8_t, kMaxBackdropSprites> drawn{};
  friend bool operator==(const BoxKey&, const BoxKey&) = default;
};

struct KeptBox {
  bool used = false;
  BoxKey key;
  int64_t left = 0, top = 0, width = 0, height = 0;
  uint64_t lastUse = 0;
  std::vector<uint32_t> pixels;
};

}  // namespace

struct BackdropBoxes {
  std::array<KeptBox, kKeptBoxes> boxes;
  uint64_t clock = 0;
  Canvas composer;  // draws into the box being composed
};

namespace {

KeptBox& boxFor(BackdropBoxes& b, const BoxKey& key) {
  KeptBox* oldest = &b.boxes[0];
  for (KeptBox& box : b.boxes) {
    if (box.used && box.key == key) return box;
    if (!box.used || (oldest->used && box.lastUse < oldest->lastUse)) oldest = &box;
  }
  oldest->used = false;
  return *oldest;
}

}  // namespace

BackdropBoxes* makeBackdropBoxes() {
  return new BackdropBoxes;
}

void FastRendererParts::operator()(BackdropBoxes* p) const {
  delete p;
}

void composeBackdrop(BackdropBoxes& all, std::span<const BackdropSprite> sprites, Canvas& canvas,
                     FastPaths& paths) {
  if (!canvas.attached()) return;  // nothing would be drawn or looked up
  SpritePair pictures[kMaxBackdropSprites];
  const auto count =
      static_cast<int32_t>(std::min<size_t>(sprites.size(), size_t{kMaxBackdropSprites}));
  BoxKey key;
  key.count = count;
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
  // The pictures are looked up in drawing order, each only where drawSprite
  // would look it up: a sprite of some size with a part on the canvas.
  for (int32_t n = 0; n < count; ++n) {
    const BackdropSprite& s = sprites[n];
    key.geometry[4 * n] = s.x;
    key.geometry[4 * n + 1] = s.y;
    key.geometry[4 * n + 2] = s.width;
    key.geometry[4 * n + 3] = s.height;
    if (s.width <= 0 || s.height <= 0) continue;
    if (int64_t{s.x} + s.width <= 0 || s.x >= canvas.width || int64_t{s.y} + s.height <= 0 ||
        s.y >= canvas.height) {
      continue;
    }
    if (!lookupSprite(s.sprite, s.width, s.height, pictures[n])) continue;
    key.drawn[n] = 1;
    key.versions[2 * n] = pictures[n].imageVersion;
    key.versions[2 * n + 1] = pictures[n].maskVersion;
    const int64_t r = int64_t{s.x} + s.width, b = int64_t{s.y} + s.height;
    left = any ? std::min<int64_t>(left, s.x) : s.x;
    top = any ? std::min<int64_t>(top, s.y) : s.y;
    right = any ? std::max(right, r) : r;
    bottom = any ? std::max(bottom, b) : b;
    any = true;
  }
  if (!any) return;

  if ((right - left) * (bottom - top) > kMaxComposedPixels) {
    for (int32_t n = 0; n < count; ++n) {
      const BackdropSprite& s = sprites[n];
      if (key.drawn[n]) {
        canvas.drawSpriteRows(s.x, s.y, pictures[n].image, pictures[n].mask, s.width, s.height,
                              ~uint64_t{0});
      }
    }
    return;
  }

  KeptBox& box = boxFor(all, key);
  box.lastUse = ++all.clock;
  if (!box.used) {
    // The sprites drawn one over the other into a black box.
    box.used = true;
    box.key = key;
    box.left = left;
    box.top = top;
    box.width = right - left;
    box.height = bottom - top;
    box.pixels.assign(static_cast<size_t>(box.width * box.height), 0);
    all.composer.attachExternal(box.pixels.data(), static_cast<int32_t>(box.width),
                                static_cast<int32_t>(box.height));
    for (int32_t n = 0; n < count; ++n) {
      const BackdropSprite& s = sprites[n];
      if (key.drawn[n]) {
        all.composer.drawSpriteRows(static_cast<int32_t>(s.x - left),
                                    static_cast<int32_t>(s.y - top), pictures[n].image,
                                    pictures[n].mask, s.width, s.height, ~uint64_t{0});
      }
    }
  }

  // The box, clipped to the canvas.
  const int64_t clipLeft = std::max<int64_t>(box.left, 0);
  const int64_t clipTop = std::max<int64_t>(box.top, 0);
  const int64_t clipRight = std::min<int64_t>(box.left + box.width, canvas.width);
  const int64_t clipBottom = std::min<int64_t>(box.top + box.height, canvas.height);
  if (clipLeft >= clipRight || clipTop >= clipBottom) return;
  canvas.markDrawn(clipLeft, clipTop, clipRight, clipBottom);
  paths.composedBackdrop = true;
  const size_t bytes = static_cast<size_t>(clipRight - clipLeft) * sizeof(uint32_t);
  for (int64_t y = clipTop; y < clipBottom; ++y) {
    std::memcpy(canvas.pixels + y * canvas.width + clipLeft,
                box.pixels.data() + (y - box.top) * box.width + (clipLeft - box.left), bytes);
  }
}
