// Reading Windows .bmp files into top-down 0x00RRGGBB pictures.
//
// Accepted: BITMAPCOREHEADER (12 bytes) and BITMAPINFOHEADER and its later
// versions (40, 52, 56, 108, 124 bytes); 1, 4 and 8 bits with a palette;
// 16 and 32 bits plain or with colour masks (BI_BITFIELDS, BI_ALPHABITFIELDS);
// 24 bits; RLE8 and RLE4. Rows are bottom-up for a positive height and
// top-down for a negative one (RLE pictures must be bottom-up).
//
// Rules for what files get, each chosen so that a bad file can never make the
// reader touch memory outside the buffer, allocate without bound or loop, and
// where it is safe, so that a file the system's own loader shows is shown:
// - A palette index with no palette entry (past the entries the file holds)
//   is black.
// - The palette is read from the bytes between the header and the pixel data,
//   at most the count the header declares and at most 2^bits entries (a
//   larger declared count uses the first 2^bits).
// - A pixel offset of 0 means the pixels follow the headers, the colour masks
//   and the palette: the declared count of entries, at most 256 (for 1, 4
//   and 8 bits a count of 0 means 2^bits).
// - 16- and 32-bit masked channels are widened or narrowed to 8 bits the way
//   GDI does it (see channelTo8Bits).
// - Pixels an RLE picture leaves unwritten (skipped by delta or end-of-line
//   escapes, or after end-of-bitmap) have the colour of palette entry 0.
// - Pixels of an RLE run or absolute block past the end of their row are
//   dropped (encoders pad odd-width rows by one pixel this way) and the
//   stream goes on; the position stays at the row's end until the next
//   end-of-line or delta.
// - An RLE stream ends at end-of-bitmap or at the end of the data, when that
//   falls between two commands. A command cut short by the end of the data,
//   or a delta that leaves the picture, refuses the file.
// - An RLE picture may claim at most 256 pixels per byte of pixel data plus
//   64 Ki pixels, so a few bytes cannot demand a huge allocation.
// - Uncompressed pixel data must be inside the file, every row with its
//   padding to 4 bytes except the last row stored, whose padding may be cut
//   off by the end of the file.
// - Anything above kMaxBitmapSide a side or kMaxBitmapPixels pixels, a zero
//   width or height, or a negative width is refused.
// - readBmpFileWithin refuses, as too large, a file whose headers are sound
//   but describe more pixels than its limits allow, or that would need more
//   bytes read than they allow, before anything past the headers is read.
// All size arithmetic is done in 64 bits.
//
// readBmpFile opens regular files only (files/read_file.h: a pipe or a
// device is refused without a read), reads the headers first and then only
// the bytes they say the picture needs.
#include <algorithm>
#include <atomic>
#include <bit>

#include "files/read_file.h"
#include "graphics/bitmap.h"

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kCoreHeaderSize = 12;
// The file header and the longest info header (longer than a 40-byte one
// with its masks): all readLayout looks at.
constexpr size_t kMaxHeadBytes = kFileHeaderSize + 124;

std::atomic<uint64_t> bytesReadFromFiles{0};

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
  uint64_t paletteStart = 0;      // first byte after the headers and masks
  uint64_t paletteEntries = 0;    // entries the palette may use (at most 2^bits)
  size_t paletteEntrySize = 4;
  uint64_t pixelOffset = 0;

  bool rle() const { return compression == kBiRle8 || compression == kBiRle4; }
  uint64_t stride() const { return (static_cast<uint64_t>(width) * bitsPerPixel + 31) / 32 * 4; }
  // Bytes of uncompressed pixel data the decoder needs: every row padded but
  // the last one stored, which needs only its pixels.
  uint64_t uncompressedBytesNeeded() const {
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bitsPerPixel + 7) / 8;
    return stride() * static_cast<uint64_t>(height - 1) + rowBytes;
  }
};

// One masked colour channel as 8 bits, as GDI converts it: the channel is
// the lowest unbroken run of set bits in the mask (n bits). A channel of 8 or
// more bits keeps its top 8 bits. A narrower one is moved to the top of the
// byte and its own top bits are repeated once below it:
//   c = v << (8 - n);  c |= c >> n
// e.g. 5 bits: v << 3 | v >> 2 (1 -> 0x08, 4 -> 0x21, 16 -> 0x84, 31 -> 0xFF);
// 6 bits: v << 2 | v >> 4 (1 -> 0x04, 16 -> 0x41, 32 -> 0x82, 63 -> 0xFF);
// 4 bits: v * 0x11; 3 bits: v << 5 | v << 2 (7 -> 0xFC); 2 bits: 1 -> 0x50;
// 1 bit: 1 -> 0xC0; 10 bits: v >> 2.
uint32_t channelTo8Bits(uint32_t value, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::countr_one(mask >> shift);
  const uint32_t part = (value >> shift) & (bits >= 32 ? ~0u : (1u << bits) - 1);
  if (bits >= 8) return part >> (bits - 8);
  const uint32_t top = part << (8 - bits);
  return (top | (top >> bits)) & 0xFF;
}

uint32_t maskedPixel(uint32_t value, const uint32_t (&masks)[3]) {
  return (channelTo8Bits(value, masks[0]) << 16) | (channelTo8Bits(value, masks[1]) << 8) |
         channelTo8Bits(value, masks[2]);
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

// The picture's layout from the file header, the info header and the masks
// after it: `bytes` may hold only the start of the file. Gives nullopt for
// anything the headers alone refuse; for sound headers of a picture above
// kMaxBitmapSide a side or `maxPixels` pixels it also sets `tooLarge`.
std::optional<Layout> readLayout(const Bytes& bytes, int64_t maxPixels, bool& tooLarge) {
  if (!bytes.has(0, kFileHeaderSize + 4) || bytes.data[0] != 'B' || bytes.data[1] != 'M') {
    return std::nullopt;
  }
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

  // The palette: what it may use, and what it holds when the pixel offset
  // is 0 and the pixels follow it.
  layout.paletteStart = headerEnd;
  layout.paletteEntrySize = core ? 3 : 4;
  uint64_t stored = colorsUsed < 256 ? colorsUsed : 256;
  if (layout.bitsPerPixel <= 8) {
    const uint32_t maxEntries = 1u << layout.bitsPerPixel;
    if (colorsUsed == 0) stored = maxEntries;
    layout.paletteEntries = colorsUsed != 0 && colorsUsed < maxEntries ? colorsUsed : maxEntries;
  }
  if (layout.pixelOffset == 0) layout.pixelOffset = headerEnd + stored * layout.paletteEntrySize;

  // The pixel data must follow the headers.
  if (layout.pixelOffset < headerEnd) return std::nullopt;

  // The size, last, so that only sound headers are called too large. Both
  // sides are below 2^32, so the product fits.
  if (layout.width > kMaxBitmapSide || layout.height > kMaxBitmapSide ||
      layout.width * layout.height > std::min(maxPixels, kMaxBitmapPixels)) {
    tooLarge = true;
    return std::nullopt;
  }
  return layout;
}

// Reads the palette that lies between the headers and the pixel data.
void readPalette(const Bytes& bytes, const Layout& layout, uint32_t (&palette)[256]) {
  for (uint32_t& entry : palette) entry = 0;
  const uint64_t room = (layout.pixelOffset - layout.paletteStart) / layout.paletteEntrySize;
  const uint64_t count = layout.paletteEntries < room ? layout.paletteEntries : room;
  for (uint64_t i = 0; i < count; ++i) {
    const size_t at = static_cast<size_t>(layout.paletteStart + i * layout.paletteEntrySize);
    palette[i] = (static_cast<uint32_t>(bytes.data[at + 2]) << 16) |
                 (static_cast<uint32_t>(bytes.data[at + 1]) << 8) | bytes.data[at];
  }
}

std::optional<Bitmap> decodeUncompressed(const Bytes& bytes, const Layout& layout,
                                         const uint32_t (&palette)[256]) {
  if (!bytes.has(layout.pixelOffset, layout.uncompressedBytesNeeded())) return std::nullopt;
  const uint64_t stride = layout.stride();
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
  // Each row reads only the bytes of its pixels, never its padding.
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
  int64_t x = 0;  // at most width: pixels past the row's end are dropped
  int64_t y = 0;  // rows counted from the bottom
  uint64_t at = layout.pixelOffset;
  // How many of `count` pixels from x still fit in the row.
  auto visible = [&](uint64_t count) {
    const uint64_t room = static_cast<uint64_t>(width - x);
    return count < room ? count : room;
  };
  auto advance = [&](uint64_t count) {
    x += static_cast<int64_t>(count < static_cast<uint64_t>(width - x) ? count : width - x);
  };
  auto row = [&]() { return bitmap.pixels.data() + static_cast<size_t>((height - 1 - y) * width); };

  while (y < height) {
    if (at == bytes.size) return bitmap;         // the data ends between commands
    if (!bytes.has(at, 2)) return std::nullopt;  // a command cut short
    const uint32_t first = bytes.data[at];
    const uint32_t second = bytes.data[at + 1];
    at += 2;
    if (first > 0) {
      uint32_t* dst = row() + x;
      const uint64_t shown = visible(first);
      for (uint64_t i = 0; i < shown; ++i) {
        dst[i] = palette[rle8 ? second : ((i & 1) != 0 ? (second & 0x0F) : (second >> 4))];
      }
      advance(first);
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
        const uint8_t* src = bytes.data + at;
        uint32_t* dst = row() + x;
        const uint64_t shown = visible(count);
        for (uint64_t i = 0; i < shown; ++i) {
          dst[i] =
              palette[rle8 ? src[i] : ((i & 1) != 0 ? (src[i / 2] & 0x0F) : (src[i / 2] >> 4))];
        }
        advance(count);
        at += padded;
        break;
      }
    }
  }
  return bitmap;  // every row was ended by an end-of-line
}

// Bytes of the file the decoder looks at for this layout, for a file of
// `fileSize` bytes; nullopt when the file can't hold the picture, or when
// more than `maxBytes` would be read (then `tooLarge` is set too).
std::optional<uint64_t> fileBytesNeeded(const Layout& layout, uint64_t fileSize, uint64_t maxBytes,
                                        bool& tooLarge) {
  if (layout.rle()) {
    if (layout.pixelOffset > fileSize) return std::nullopt;
    if (fileSize > maxBytes) {
      tooLarge = true;
      return std::nullopt;
    }
    return fileSize;
  }
  const uint64_t least = layout.pixelOffset + layout.uncompressedBytesNeeded();
  if (least > fileSize) return std::nullopt;
  if (least > maxBytes) {
    tooLarge = true;
    return std::nullopt;
  }
  const uint64_t whole =
      layout.pixelOffset + layout.stride() * static_cast<uint64_t>(layout.height);
  return whole < fileSize ? whole : fileSize;
}

// Reads from `file` until `bytes` holds `total` bytes or the file ends.
bool readUpTo(InputFile& file, std::vector<uint8_t>& bytes, uint64_t total) {
  constexpr size_t kChunk = size_t{1} << 20;
  while (bytes.size() < total) {
    const size_t want =
        static_cast<size_t>(total - bytes.size() < kChunk ? total - bytes.size() : kChunk);
    const size_t before = bytes.size();
    bytes.resize(before + want);
    const size_t got = file.read(bytes.data() + before, want);
    bytesReadFromFiles.fetch_add(got, std::memory_order_relaxed);
    bytes.resize(before + got);
    if (got < want) break;
  }
  return file.status() == ReadStatus::Ok;
}

}  // namespace

std::optional<Bitmap> decodeBmp(const uint8_t* data, size_t size) {
  if (data == nullptr) return std::nullopt;
  const Bytes bytes{data, size};
  bool tooLarge = false;
  const std::optional<Layout> layout = readLayout(bytes, kMaxBitmapPixels, tooLarge);
  if (!layout) return std::nullopt;
  // The pixel data starts inside the file (an RLE stream may be empty).
  if (layout->rle() ? layout->pixelOffset > size : layout->pixelOffset >= size) {
    return std::nullopt;
  }
  uint32_t palette[256];
  readPalette(bytes, *layout, palette);
  if (layout->rle()) return decodeRle(bytes, *layout, palette);
  return decodeUncompressed(bytes, *layout, palette);
}

BmpFileRead readBmpFileWithin(const std::string& path, const BmpLimits& limits) {
  BmpFileRead result;
  // The headers are read whatever the byte limit, so that a file is called
  // too large only from what they say.
  InputFile file;
  if (!file.open(path, std::max<uint64_t>(limits.maxFileBytes, kMaxHeadBytes))) return result;
  // The headers first, piece by piece: a file they refuse, or one too short
  // or too large for the picture they describe, is not read further.
  std::vector<uint8_t> bytes;
  bytes.reserve(kMaxHeadBytes);
  if (!readUpTo(file, bytes, kFileHeaderSize + 4)) return result;
  const Bytes head{bytes.data(), bytes.size()};
  if (!head.has(0, kFileHeaderSize + 4) || bytes[0] != 'B' || bytes[1] != 'M') return result;
  const uint32_t headerSize = head.u32(kFileHeaderSize);
  if (headerSize != kCoreHeaderSize && !isInfoHeaderSize(headerSize)) return result;
  if (!readUpTo(file, bytes, kFileHeaderSize + headerSize)) return result;
  if (headerSize == 40 && bytes.size() == kFileHeaderSize + 40) {
    // Colour masks after a 40-byte header.
    const uint32_t compression = Bytes{bytes.data(), bytes.size()}.u32(kFileHeaderSize + 16);
    const size_t maskBytes = compression == kBiBitfields        ? 12
                             : compression == kBiAlphaBitfields ? 16
                                                                : 0;
    if (!readUpTo(file, bytes, kFileHeaderSize + 40 + maskBytes)) return result;
  }
  const Bytes headers{bytes.data(), bytes.size()};
  const std::optional<Layout> layout = readLayout(headers, limits.maxPixels, result.tooLarge);
  if (result.tooLarge) {
    // The size as the headers give it, for a message.
    const bool core = headerSize == kCoreHeaderSize;
    result.width = core ? headers.u16(kFileHeaderSize + 4) : headers.i32(kFileHeaderSize + 4);
    const int64_t height =
        core ? headers.u16(kFileHeaderSize + 6) : headers.i32(kFileHeaderSize + 8);
    result.height = height < 0 ? -height : height;
  }
  if (!layout) return result;
  result.width = layout->width;
  result.height = layout->height;
  const std::optional<uint64_t> needed =
      fileBytesNeeded(*layout, file.size(), limits.maxFileBytes, result.tooLarge);
  if (!needed) return result;
  bytes.reserve(static_cast<size_t>(*needed));
  if (!readUpTo(file, bytes, *needed)) return result;
  result.bitmap = decodeBmp(bytes.data(), bytes.size());
  return result;
}

std::optional<Bitmap> readBmpFile(const std::string& path) {
  return readBmpFileWithin(path, BmpLimits{}).bitmap;
}

uint64_t bmpFileBytesRead() {
  return bytesReadFromFiles.load(std::memory_order_relaxed);
}
