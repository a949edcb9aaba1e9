// Bitmap pictures in memory and as Windows .bmp files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A decoded picture: 0x00RRGGBB pixels, rows top-down.
struct Bitmap {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;

  Bitmap() = default;
  Bitmap(int32_t w, int32_t h, uint32_t fill = 0)
      : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}
  uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  uint32_t& at(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Largest picture the reader accepts; anything bigger is refused.
inline constexpr int32_t kMaxBitmapSide = 16384;
inline constexpr int64_t kMaxBitmapPixels = int64_t{64} * 1024 * 1024;

// Decodes a .bmp held in memory (1, 4, 8, 24 and 32 bits, RLE4/RLE8,
// bottom-up and top-down). Malformed input gives nullopt, never a crash.
std::optional<Bitmap> decodeBmp(const uint8_t* data, size_t size);
// Reads and decodes a file; nullopt when it can't be read or decoded, or is
// not a regular file. Reads the headers first and then only the bytes the
// picture they describe needs.
std::optional<Bitmap> readBmpFile(const std::string& path);
// Bytes readBmpFile has read from files in this process (all threads), so a
// test can see how much of a file was read before it was refused.
uint64_t bmpFileBytesRead();

// Nearest-neighbour scaling to width x height (both > 0).
Bitmap scaleNearest(const Bitmap& source, int32_t width, int32_t height);

// Encodes as an uncompressed bottom-up .bmp: 24-bit colour, or 1-bit
// black/white (a pixel is white when it is not 0).
std::vector<uint8_t> encodeBmp24(const Bitmap& bitmap);
std::vector<uint8_t> encodeBmp1(const Bitmap& bitmap);
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
