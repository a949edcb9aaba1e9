// The frame hash: 64-bit FNV-1a over a back buffer, each 0x00RRGGBB pixel as
// four bytes little-endian, rows top-down. zelvora-replay and the browser's
// check mode print it, so a frame can be compared across builds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "graphics/canvas.h"

inline uint64_t frameHash(const Canvas& canvas) {
  uint64_t hash = 0xcbf29ce484222325ull;
  const int64_t count = int64_t{canvas.width} * canvas.height;
  for (int64_t i = 0; i < count; ++i) {
    const uint32_t pixel = canvas.pixels[i];
    for (int shift = 0; shift < 32; shift += 8) {
      hash ^= (pixel >> shift) & 0xFFu;
      hash *= 0x100000001b3ull;
    }
  }
  return hash;
}

// The hash as 16 lowercase hex digits.
inline std::string frameHashText(const Canvas& canvas) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(frameHash(canvas)));
  return text;
}
