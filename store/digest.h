// SHA-256 (libcrypto's): the hashes of players' tokens, and the check of each
// commit's snapshot that tells a damaged store from a good one at load.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using Sha256 = std::array<uint8_t, 32>;

// The digest of `size` bytes at `data`; all zeros when the library fails
// (it can only fail to allocate), which matches nothing stored.
Sha256 sha256(const void* data, size_t size);
