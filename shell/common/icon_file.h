// The program's icon as the About box and the window show it: one image of
// the Win32 .ico file (icon 107), with its transparent pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct IconPicture {
  int32_t size = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top-down
  std::vector<uint8_t> opaque;   // 1 where the icon covers its ground
};

// The most an icon file may hold: far more than one of the sizes a
// program's icon holds.
inline constexpr size_t kMaxIconFileBytes = size_t{4} << 20;

// The size x size image of an .ico file held in memory (a classic DIB image:
// colour bits and AND mask). Malformed input gives nullopt, never a crash.
std::optional<IconPicture> decodeIcoImage(const uint8_t* data, size_t size, int32_t wantedSize);
// The same from the file `path` names: a regular file of at most
// kMaxIconFileBytes (files/read_file.h).
std::optional<IconPicture> readIcoImage(const std::string& path, int32_t wantedSize);
