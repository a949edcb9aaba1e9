// Writing pictures as uncompressed bottom-up Windows .bmp files
// (BITMAPFILEHEADER + BITMAPINFOHEADER, rows padded to 4 bytes).
// An empty picture (width or height <= 0) encodes to no bytes.
#include <cstdio>

#include "graphics/bitmap.h"

namespace {

// Turns a Bitmap into the bytes of a .bmp file in memory and, separately, puts a byte vector on
// disk. Both encoders take the same path: refuse a picture whose pixel vector is too short for its
// size, work out the padded row length, let the header helper start the vector, then append the
// rows from the last to the first. The header helper only counts palette entries in its offsets,
// so an encoder must append exactly that many before its first pixel.
constexpr uint32_t kHeadersSize = 14 + 40;
constexpr int32_t kPixelsPerMeter = 2835;  // 72 dots per inch

// Low byte first, as BMP fields are stored; the shifts make this independent of the host's byte
// order.
void put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

bool encodable(const Bitmap& bitmap) {
  return bitmap.width > 0 && bitmap.height > 0 &&
         bitmap.pixels.size() >= static_cast<size_t>(bitmap.width) * bitmap.height;
}

// Both headers; `paletteEntries` RGBQUADs follow them.
std::vector<uint8_t> headers(const Bitmap& bitmap, uint32_t bitsPerPixel, uint32_t stride,
                             uint32_t paletteEntries) {
  // 54 without a palette, 54 + 4 * 2 = 62 with two entries.
  const uint32_t pixelOffset = kHeadersSize + 4 * paletteEntries;
  const uint32_t imageSize = stride * static_cast<uint32_t>(bitmap.height);
  std::vector<uint8_t> out;
  out.reserve(pixelOffset + imageSize);
  out.push_back('B');
  out.push_back('M');
  put32(out, pixelOffset + imageSize);
  put32(out, 0);  // reserved
  put32(out, pixelOffset);
  put32(out, 40);
  put32(out, static_cast<uint32_t>(bitmap.width));
  put32(out, static_cast<uint32_t>(bitmap.height));  // positive: bottom-up
  put16(out, 1);                                     // planes
  put16(out, bitsPerPixel);
  put32(out, 0);  // BI_RGB
  put32(out, imageSize);
  put32(out, kPixelsPerMeter);
  put32(out, kPixelsPerMeter);
  put32(out, paletteEntries);
  put32(out, 0);  // all colours important
  return out;
}

}  // namespace

std::vector<uint8_t> encodeBmp24(const Bitmap& bitmap) {
  if (!encodable(bitmap)) return {};
  // Rounds the row up to a multiple of 4: width 5 needs 15 bytes and gets 16, so one pad byte
  // follows.
  const uint32_t stride = (static_cast<uint32_t>(bitmap.width) * 3 + 3) & ~3u;
  std::vector<uint8_t> out = headers(bitmap, 24, stride, 0);
  for (int32_t y = bitmap.height - 1; y >= 0; --y) {
    for (int32_t x = 0; x < bitmap.width; ++x) {
      const uint32_t pixel = bitmap.at(x, y);
      // Low byte first puts blue, green, red in the file; the pixel's top byte is dropped.
      out.push_back(static_cast<uint8_t>(pixel));
      out.push_back(static_cast<uint8_t>(pixel >> 8));
      out.push_back(static_cast<uint8_t>(pixel >> 16));
    }
    for (uint32_t pad = static_cast<uint32_t>(bitmap.width) * 3; pad < stride; ++pad) {
      out.push_back(0);
    }
  }
  return out;
}

std::vector<uint8_t> encodeBmp1(const Bitmap& bitmap) {
  if (!encodable(bitmap)) return {};
  // Whole 32-pixel groups of 4 bytes: width 33 gives 64 / 32 * 4 = 8.
  const uint32_t stride = (static_cast<uint32_t>(bitmap.width) + 31) / 32 * 4;
  std::vector<uint8_t> out = headers(bitmap, 1, stride, 2);
  put32(out, 0x00000000);  // entry 0: black
  put32(out, 0x00FFFFFF);  // entry 1: white
  for (int32_t y = bitmap.height - 1; y >= 0; --y) {
    const size_t rowStart = out.size();
    out.resize(rowStart + stride, 0);
    for (int32_t x = 0; x < bitmap.width; ++x) {
      if (bitmap.at(x, y) != 0) {
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
        out[rowStart + static_cast<size_t>(x >> 3)] |= static_cast<uint8_t>(0x80u >> (x & 7));
      }
    }
  }
  return out;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing flushes buffered bytes, so it can fail after a good fwrite; it runs even after a
  // failed one, to release the handle.
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}
