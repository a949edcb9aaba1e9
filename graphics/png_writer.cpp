// A dependency-free PNG encoder: filter type 0 rows inside zlib "stored"
// deflate blocks. Frames are written for tests and review, not for size, so
// compression is not worth a library (none exists for the Windows build).
#include "graphics/png_writer.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "files/whole_file.h"

namespace {

uint32_t crc32Of(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void putBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& body) {
  putBigEndian32(out, static_cast<uint32_t>(body.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  putBigEndian32(out, crc32Of(out.data() + typeAt, body.size() + 4));
}

// zlib stream of stored blocks (each at most 65535 bytes) with its Adler-32.
std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t at = 0;
  do {
    const size_t len = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + len == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<uint8_t>(len));
    z.push_back(static_cast<uint8_t>(len >> 8));
    z.push_back(static_cast<uint8_t>(~len));
    z.push_back(static_cast<uint8_t>(~len >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + len));
    at += len;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  putBigEndian32(z, (b << 16) | a);
  return z;
}

// The PNG of rows already laid out as `channels` bytes a pixel, each row
// after its filter byte (0: none).
std::vector<uint8_t> pngOfRows(const std::vector<uint8_t>& raw, int32_t width, int32_t height,
                               uint8_t colourType) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  putBigEndian32(header, static_cast<uint32_t>(width));
  putBigEndian32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, colourType, 0, 0, 0});  // 8 bits, deflate, no interlace
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", zlibStored(raw));
  putChunk(png, "IEND", {});
  return png;
}

// Filter byte and the pixel's bytes, row by row: RGB, or RGBA with `alpha`.
std::vector<uint8_t> rawRows(const uint32_t* pixels, int32_t width, int32_t height, bool alpha) {
  const size_t channels = alpha ? 4 : 3;
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(height) * (static_cast<size_t>(width) * channels + 1));
  for (int32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
      raw.push_back(static_cast<uint8_t>(p >> 16));
      raw.push_back(static_cast<uint8_t>(p >> 8));
      raw.push_back(static_cast<uint8_t>(p));
      if (alpha) raw.push_back(static_cast<uint8_t>(p >> 24));
    }
  }
  return raw;
}

}  // namespace

std::vector<uint8_t> encodePng(const uint32_t* pixels, int32_t width, int32_t height) {
  return pngOfRows(rawRows(pixels, width, height, false), width, height, 2);
}

std::vector<uint8_t> encodePngRgba(const uint32_t* pixels, int32_t width, int32_t height) {
  return pngOfRows(rawRows(pixels, width, height, true), width, height, 6);
}

bool writePng(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height,
              std::string* error) {
  const std::vector<uint8_t> bytes = encodePng(pixels, width, height);
  std::string reason;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (writeWholeFile(path, text, reason)) return true;
  if (error != nullptr) *error = reason;
  return false;
}
