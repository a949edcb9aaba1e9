#include "shell/common/icon_file.h"

#include "files/read_file.h"
#include "graphics/bitmap.h"

namespace {

uint32_t readLe(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

constexpr size_t kDirHeader = 6;
constexpr size_t kDirEntry = 16;
constexpr size_t kInfoHeader = 40;

}  // namespace

std::optional<IconPicture> decodeIcoImage(const uint8_t* data, size_t size, int32_t wantedSize) {
  if (data == nullptr || size < kDirHeader || readLe(data, 2) != 0 || readLe(data + 2, 2) != 1) {
    return std::nullopt;
  }
  const size_t count = readLe(data + 4, 2);
  if (size < kDirHeader + count * kDirEntry) return std::nullopt;
  for (size_t e = 0; e < count; ++e) {
    const uint8_t* entry = data + kDirHeader + e * kDirEntry;
    const int32_t side = entry[0] == 0 ? 256 : entry[0];
    if (side != wantedSize || entry[1] != entry[0]) continue;
    const size_t length = readLe(entry + 8, 4);
    const size_t offset = readLe(entry + 12, 4);
    if (offset > size || length > size - offset || length < kInfoHeader) return std::nullopt;
    const uint8_t* dib = data + offset;
    if (readLe(dib, 4) != kInfoHeader || static_cast<int32_t>(readLe(dib + 4, 4)) != side ||
        static_cast<int32_t>(readLe(dib + 8, 4)) != 2 * side || readLe(dib + 16, 4) != 0) {
      return std::nullopt;  // PNG images and odd headers are not icon 107's kind
    }
    const uint32_t bits = readLe(dib + 14, 2);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
    uint32_t colours = readLe(dib + 32, 4);
    if (bits <= 8 && colours == 0) colours = 1u << bits;
    if (bits > 8) colours = 0;
    if (colours > 256) return std::nullopt;
    const size_t paletteBytes = static_cast<size_t>(colours) * 4;
    const size_t colourStride = ((static_cast<size_t>(side) * bits + 31) / 32) * 4;
    const size_t maskStride = ((static_cast<size_t>(side) + 31) / 32) * 4;
    const size_t colourBytes = colourStride * side;
    const size_t maskBytes = maskStride * side;
    if (length < kInfoHeader + paletteBytes + colourBytes + maskBytes) return std::nullopt;

    // The colour image is a .bmp of half the stored height behind a file header.
    std::vector<uint8_t> bmp = {'B', 'M'};
    const size_t imageBytes = kInfoHeader + paletteBytes + colourBytes;
    putLe(bmp, static_cast<uint32_t>(14 + imageBytes), 4);
    putLe(bmp, 0, 4);
    putLe(bmp, static_cast<uint32_t>(14 + kInfoHeader + paletteBytes), 4);
    bmp.insert(bmp.end(), dib, dib + imageBytes);
    const size_t heightField = 14 + 8;
    for (int i = 0; i < 4; ++i) bmp[heightField + i] = static_cast<uint8_t>(side >> (8 * i));
    const std::optional<Bitmap> colour = decodeBmp(bmp.data(), bmp.size());
    if (!colour || colour->width != side || colour->height != side) return std::nullopt;

    IconPicture icon;
    icon.size = side;
    icon.pixels = colour->pixels;
    icon.opaque.assign(static_cast<size_t>(side) * side, 0);
    // The AND mask follows the colour bits, bottom-up, 1 where transparent.
    const uint8_t* mask = dib + imageBytes;
    for (int32_t y = 0; y < side; ++y) {
      const uint8_t* row = mask + static_cast<size_t>(side - 1 - y) * maskStride;
      for (int32_t x = 0; x < side; ++x) {
        const bool transparent = ((row[x / 8] >> (7 - x % 8)) & 1) != 0;
        icon.opaque[static_cast<size_t>(y) * side + x] = transparent ? 0 : 1;
      }
    }
    return icon;
  }
  return std::nullopt;
}

std::optional<IconPicture> readIcoImage(const std::string& path, int32_t wantedSize) {
  const FileRead file = readWholeFile(path, kMaxIconFileBytes);
  if (!file.ok()) return std::nullopt;
  return decodeIcoImage(file.bytes.data(), file.bytes.size(), wantedSize);
}
