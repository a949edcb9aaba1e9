// Reading Windows .bmp files into top-down 0x00RRGGBB pictures.
//
// Accepted: BITMAPCOREHEADER (12 bytes) and BITMAPINFOHEADER and its later
// versions (40, 52, 56, 108, 124 bytes); 1, 4 and 8 bits with a palette;
// 16 and 32 bits plain or with colour masks (BI_BITFIELDS, BI_ALPHABITFIELDS);
// 24 bits; RLE8 and RLE4. Rows are bottom-up for a positive height and
// top-down for a negative one (RLE pictures must be bottom-up).
//
// Rules for what files get, each chosen so that a bad file can never make the
// reader touch memory outside the buffer, allocate without bound or loop:
// - A palette index with no palette entry (past the entries the file holds)
//   is black.
// - The palette is read from the bytes between the header and the pixel data,
//   at most the count the header declares; a declared count above 2^bits is
//   refused.
// - Pixels an RLE picture leaves unwritten (skipped by delta or end-of-line
//   escapes, or after end-of-bitmap) have the colour of palette entry 0.
// - An RLE run or delta that leaves the picture, or a stream that ends
//   before end-of-bitmap without covering every row, refuses the file.
// - An RLE picture may claim at most 256 pixels per byte of pixel data plus
//   64 Ki pixels, so a few bytes cannot demand a huge allocation.
// - Uncompressed pixel data must be wholly inside the file (every row with
//   its padding to 4 bytes).
// - Anything above kMaxBitmapSide a side or kMaxBitmapPixels pixels, a zero
//   width or height, or a negative width is refused.
// All size arithmetic is done in 64 bits.
#include <bit>
#include <cstdio>

#include "graphics/bitmap.h"

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kCoreHeaderSize = 12;

// Files larger than the largest picture the reader accepts plus room for
// headers are refused unread.
constexpr uint64_t kMaxFileBytes = static_cast<uint64_t>(kMaxBitmapPixels) * 4 + (16u << 20);

// Bounds-checked little-endian access to the file bytes.
struct Bytes {
  const uint8_t* data;
  size_t size;

  bool has(uint64_t offset, uint64_t count) const {
    return offset <= size && count <= size - offset;
  }
  uint16_t u16(size_t at) const {
    return static_cast<uint16_t>(data[at] | (static_cast<uint32_t>(data[at + 1]) << 8));
  }
  uint32_t u32(size_t at) const {
    return static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8) |
           (static_cast<uint32_t>(data[at + 2]) << 16) |
           (static_cast<uint32_t>(data[at + 3]) << 24);
  }
  int32_t i32(size_t at) const { return static_cast<int32_t>(u32(at)); }
};

// What the headers say about the picture.
struct Layout {
  int64_t width = 0;
  int64_t height = 0;  // always positive; topDown tells the row order
  bool topDown = false;
  uint32_t bitsPerPixel = 0;
  uint32_t compression = kBiRgb;
  uint32_t masks[3] = {0, 0, 0};  // red, green, blue
  uint64_t pixelOffset = 0;
};

// One colour channel of a masked pixel, widened or narrowed to 8 bits.
uint32_t maskedChannel(uint32_t value, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const uint64_t top = mask >> shift;
  const uint64_t part = (value & mask) >> shift;
  return static_cast<uint32_t>((part * 255 + top / 2) / top);
}

uint32_t maskedPixel(uint32_t value, const uint32_t (&masks)[3]) {
  return (maskedChannel(value, masks[0]) << 16) | (maskedChannel(value, masks[1]) << 8) |
         maskedChannel(value, masks[2]);
}

bool isInfoHeaderSize(uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

bool validBitsAndCompression(const Layout& layout, bool core) {
  const uint32_t bits = layout.bitsPerPixel;
  switch (layout.compression) {
    case kBiRgb:
      if (core) return bits == 1 || bits == 4 || bits == 8 || bits == 24;
      return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case kBiRle8:
      return bits == 8 && !layout.topDown;
    case kBiRle4:
      return bits == 4 && !layout.topDown;
    case kBiBitfields:
    case kBiAlphaBitfields:
      return bits == 16 || bits == 32;
    default:
      return false;
  }
}

// Reads the palette that lies between `start` and the pixel data.
// Returns false when the header declares more entries than the depth allows.
bool readPalette(const Bytes& bytes, uint64_t start, const Layout& layout, uint32_t colorsUsed,
                 size_t entrySize, uint32_t (&palette)[256]) {
  for (uint32_t& entry : palette) entry = 0;
  if (layout.bitsPerPixel > 8) return true;
  const uint32_t maxEntries = 1u << layout.bitsPerPixel;
  if (colorsUsed > maxEntries) return false;
  const uint64_t declared = colorsUsed != 0 ? colorsUsed : maxEntries;
  const uint64_t room = (layout.pixelOffset - start) / entrySize;
  const uint64_t count = declared < room ? declared : room;
  for (uint64_t i = 0; i < count; ++i) {
    const size_t at = static_cast<size_t>(start + i * entrySize);
    palette[i] = (static_cast<uint32_t>(bytes.data[at + 2]) << 16) |
                 (static_cast<uint32_t>(bytes.data[at + 1]) << 8) | bytes.data[at];
  }
  return true;
}

std::optional<Bitmap> decodeUncompressed(const Bytes& bytes, const Layout& layout,
                                         const uint32_t (&palette)[256]) {
  const uint64_t stride = (static_cast<uint64_t>(layout.width) * layout.bitsPerPixel + 31) / 32 * 4;
  if (!bytes.has(layout.pixelOffset, stride * static_cast<uint64_t>(layout.height))) {
    return std::nullopt;
  }
  const int32_t width = static_cast<int32_t>(layout.width);
  const int32_t height = static_cast<int32_t>(layout.height);
  Bitmap bitmap(width, height);
  const bool masked = layout.compression == kBiBitfields || layout.compression == kBiAlphaBitfields;
  uint32_t masks[3] = {layout.masks[0], layout.masks[1], layout.masks[2]};
  if (!masked && layout.bitsPerPixel == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* src = bytes.data + layout.pixelOffset + static_cast<uint64_t>(row) * stride;
    uint32_t* dst =
        bitmap.pixels.data() + static_cast<size_t>(layout.topDown ? row : height - 1 - row) * width;
    switch (layout.bitsPerPixel) {
      case 1:
        for (int32_t x = 0; x < width; ++x) dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
        break;
      case 4:
        for (int32_t x = 0; x < width; ++x) {
          dst[x] = palette[(x & 1) != 0 ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4)];
        }
        break;
      case 8:
        for (int32_t x = 0; x < width; ++x) dst[x] = palette[src[x]];
        break;
      case 16:
        for (int32_t x = 0; x < width; ++x) {
          const uint32_t value = static_cast<uint32_t>(src[2 * x] | (src[2 * x + 1] << 8));
          dst[x] = maskedPixel(value, masks);
        }
        break;
      case 24:
        for (int32_t x = 0; x < width; ++x) {
          const uint8_t* p = src + 3 * static_cast<size_t>(x);
          dst[x] = (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
        }
        break;
      case 32:
        for (int32_t x = 0; x < width; ++x) {
          const uint8_t* p = src + 4 * static_cast<size_t>(x);
          if (masked) {
            const uint32_t value =
                static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
            dst[x] = maskedPixel(value, masks);
          } else {
            dst[x] =
                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
          }
        }
        break;
      default:
        return std::nullopt;
    }
  }
  return bitmap;
}

// RLE8 and RLE4: the stream is a sequence of two-byte commands, rows from the
// bottom up. A count > 0 repeats the second byte (RLE4: its two nibbles in
// turn); a count of 0 is an escape: 0 end of line, 1 end of bitmap, 2 delta
// (right, up) in the next two bytes, and n >= 3 an absolute run of n indexes
// padded to a 16-bit boundary.
std::optional<Bitmap> decodeRle(const Bytes& bytes, const Layout& layout,
                                const uint32_t (&palette)[256]) {
  const uint64_t dataBytes = bytes.size - layout.pixelOffset;
  const uint64_t pixelCount = static_cast<uint64_t>(layout.width) * layout.height;
  if (pixelCount > dataBytes * 256 + 65536) return std::nullopt;

  const bool rle8 = layout.compression == kBiRle8;
  const int64_t width = layout.width;
  const int64_t height = layout.height;
  Bitmap bitmap(static_cast<int32_t>(width), static_cast<int32_t>(height), palette[0]);
  int64_t x = 0;
  int64_t y = 0;  // rows counted from the bottom
  uint64_t at = layout.pixelOffset;
  auto put = [&](uint32_t index) {
    bitmap.pixels[static_cast<size_t>((height - 1 - y) * width + x)] = palette[index];
    ++x;
  };

  while (y < height) {
    if (!bytes.has(at, 2)) return std::nullopt;  // ended without end-of-bitmap
    const uint32_t first = bytes.data[at];
    const uint32_t second = bytes.data[at + 1];
    at += 2;
    if (first > 0) {
      if (x + first > width) return std::nullopt;
      for (uint32_t i = 0; i < first; ++i) {
        put(rle8 ? second : ((i & 1) != 0 ? (second & 0x0F) : (second >> 4)));
      }
      continue;
    }
    switch (second) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return bitmap;
      case 2: {  // delta
        if (!bytes.has(at, 2)) return std::nullopt;
        x += bytes.data[at];
        y += bytes.data[at + 1];
        at += 2;
        if (x > width || y >= height) return std::nullopt;
        break;
      }
      default: {  // absolute run
        const uint64_t count = second;
        const uint64_t used = rle8 ? count : (count + 1) / 2;
        const uint64_t padded = (used + 1) & ~uint64_t{1};
        if (!bytes.has(at, padded)) return std::nullopt;
        if (x + static_cast<int64_t>(count) > width) return std::nullopt;
        const uint8_t* src = bytes.data + at;
        for (uint64_t i = 0; i < count; ++i) {
          put(rle8 ? src[i] : ((i & 1) != 0 ? (src[i / 2] & 0x0F) : (src[i / 2] >> 4)));
        }
        at += padded;
        break;
      }
    }
  }
  return bitmap;  // every row was ended by an end-of-line
}

}  // namespace

std::optional<Bitmap> decodeBmp(const uint8_t* data, size_t size) {
  if (data == nullptr) return std::nullopt;
  const Bytes bytes{data, size};
  if (!bytes.has(0, kFileHeaderSize + 4) || data[0] != 'B' || data[1] != 'M') return std::nullopt;

  Layout layout;
  layout.pixelOffset = bytes.u32(10);
  const uint32_t headerSize = bytes.u32(14);
  const bool core = headerSize == kCoreHeaderSize;
  if (!core && !isInfoHeaderSize(headerSize)) return std::nullopt;
  if (!bytes.has(kFileHeaderSize, headerSize)) return std::nullopt;
  const size_t h = kFileHeaderSize;
  uint64_t headerEnd = kFileHeaderSize + headerSize;
  uint32_t colorsUsed = 0;
  int64_t rawHeight = 0;
  if (core) {
    layout.width = bytes.u16(h + 4);
    rawHeight = bytes.u16(h + 6);
    layout.bitsPerPixel = bytes.u16(h + 10);
  } else {
    layout.width = bytes.i32(h + 4);
    rawHeight = bytes.i32(h + 8);
    layout.bitsPerPixel = bytes.u16(h + 14);
    layout.compression = bytes.u32(h + 16);
    colorsUsed = bytes.u32(h + 32);
  }

  // Dimensions.
  if (layout.width <= 0 || rawHeight == 0) return std::nullopt;
  layout.topDown = rawHeight < 0;
  layout.height = rawHeight < 0 ? -rawHeight : rawHeight;
  if (layout.width > kMaxBitmapSide || layout.height > kMaxBitmapSide ||
      layout.width * layout.height > kMaxBitmapPixels) {
    return std::nullopt;
  }
  if (!validBitsAndCompression(layout, core)) return std::nullopt;

  // Colour masks: inside the header from version 2 on, else right after it.
  if (layout.compression == kBiBitfields || layout.compression == kBiAlphaBitfields) {
    size_t maskAt = h + 40;
    if (headerSize == 40) {
      const uint64_t maskBytes = layout.compression == kBiAlphaBitfields ? 16 : 12;
      if (!bytes.has(headerEnd, maskBytes)) return std::nullopt;
      headerEnd += maskBytes;
    }
    for (uint32_t& mask : layout.masks) {
      mask = bytes.u32(maskAt);
      maskAt += 4;
    }
  }

  // The pixel data must follow the headers and start inside the file.
  if (layout.pixelOffset < headerEnd || layout.pixelOffset >= size) return std::nullopt;

  uint32_t palette[256];
  if (!readPalette(bytes, headerEnd, layout, colorsUsed, core ? 3 : 4, palette)) {
    return std::nullopt;
  }
  if (layout.compression == kBiRle8 || layout.compression == kBiRle4) {
    return decodeRle(bytes, layout, palette);
  }
  return decodeUncompressed(bytes, layout, palette);
}

std::optional<Bitmap> readBmpFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  bool tooBig = false;
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, file);
    if (got == 0) break;
    if (bytes.size() + got > kMaxFileBytes) {
      tooBig = true;
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (tooBig || failed) return std::nullopt;
  return decodeBmp(bytes.data(), bytes.size());
}
