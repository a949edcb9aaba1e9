// FNV-1a, 64 bits, over bytes: the checksum that sealed files (snapshots,
// the stats file, the cabinet's bytes) end with. Not a guard against anyone
// who means harm, only against bytes that were cut short or changed by chance.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint64_t fnv1a64(const uint8_t* data, size_t size) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
  return h;
}
