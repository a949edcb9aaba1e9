// Which of the 16 bytes of a word are not zero, as bit r for byte r: the
// rows of a coin that show, from its coverage word (graphics/fast_coins.cpp).
// The SSE2 form compares all 16 at once; the portable one (the browser
// build) gathers each byte's "not zero" bit with a multiply. Both are here
// so that the portable one is tested on every machine.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline uint16_t nonzeroBytesPortable(const uint8_t (&bytes)[16]) {
  uint64_t half[2];
  std::memcpy(half, bytes, sizeof half);
  const auto bytesOf = [](uint64_t w) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
    // The high bit of each byte that is not zero, then those eight bits gathered.
    const uint64_t high = (((w & kLow7) + kLow7) | w) & kHigh;
    return static_cast<uint32_t>((high * 0x0002040810204081ull) >> 56);
  };
  return static_cast<uint16_t>(bytesOf(half[0]) | bytesOf(half[1]) << 8);
}

inline uint16_t nonzeroBytes(const uint8_t (&bytes)[16]) {
#if defined(__SSE2__)
  __m128i v;
  std::memcpy(&v, bytes, sizeof v);
  return static_cast<uint16_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
#else
  return nonzeroBytesPortable(bytes);
#endif
}
