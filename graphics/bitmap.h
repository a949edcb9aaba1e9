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
// What one read of a file may cost: the pixels of its picture, and the bytes
// of the file read for it. The defaults are the reader's own bounds: its
// largest picture and room for headers.
struct BmpLimits {
  int64_t maxPixels = kMaxBitmapPixels;
  uint64_t maxFileBytes = static_cast<uint64_t>(kMaxBitmapPixels) * 4 + (16u << 20);
};

struct BmpFileRead {
  std::optional<Bitmap> bitmap;
  // No bitmap because the headers are sound but the picture they describe,
  // or the bytes it would take to read, exceed the limits: nothing past the
  // headers was read.
  bool tooLarge = false;
  // The picture's size as its headers give it, when they were read (0 else).
  int64_t width = 0;
  int64_t height = 0;
};

// Reads and decodes a file; no bitmap when it can't be read or decoded, is
// not a regular file, or is larger than `limits`. Reads the headers first
// and then only the bytes the picture they describe needs.
BmpFileRead readBmpFileWithin(const std::string& path, const BmpLimits& limits);
// The same within the reader's own bounds.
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
