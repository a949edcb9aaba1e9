// Builds small .bmp files byte by byte for the reader's tests.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct BmpParts {
  uint32_t headerSize = 40;  // 12 (core), 40, 52, 56, 108, 124
  int32_t width = 0;
  int32_t height = 0;  // negative: top-down
  uint16_t bitsPerPixel = 24;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint32_t> masks;    // written after a 40-byte header, or inside a longer one
  std::vector<uint8_t> pixelData;
  std::optional<uint32_t> pixelOffset;  // default: right after headers, masks and palette
};

inline void put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

inline void set32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline std::vector<uint8_t> buildBmp(const BmpParts& parts) {
  std::vector<uint8_t> info;
  put32(info, parts.headerSize);
  if (parts.headerSize == 12) {
    put16(info, static_cast<uint32_t>(parts.width));
    put16(info, static_cast<uint32_t>(parts.height));
    put16(info, 1);
    put16(info, parts.bitsPerPixel);
  } else {
    put32(info, static_cast<uint32_t>(parts.width));
    put32(info, static_cast<uint32_t>(parts.height));
    put16(info, 1);
    put16(info, parts.bitsPerPixel);
    put32(info, parts.compression);
    put32(info, static_cast<uint32_t>(parts.pixelData.size()));
    put32(info, 2835);
    put32(info, 2835);
    put32(info, parts.colorsUsed);
    put32(info, 0);
    // Masks inside V2+ headers, then zeros up to the header size.
    if (parts.headerSize > 40) {
      for (uint32_t mask : parts.masks) put32(info, mask);
    }
    info.resize(parts.headerSize, 0);
    if (parts.headerSize == 40) {
      for (uint32_t mask : parts.masks) put32(info, mask);
    }
  }
  for (uint32_t colour : parts.palette) {
    info.push_back(static_cast<uint8_t>(colour));
    info.push_back(static_cast<uint8_t>(colour >> 8));
    info.push_back(static_cast<uint8_t>(colour >> 16));
    if (parts.headerSize != 12) info.push_back(0);
  }
  const uint32_t offset = parts.pixelOffset.value_or(static_cast<uint32_t>(14 + info.size()));
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  put32(out, static_cast<uint32_t>(14 + info.size() + parts.pixelData.size()));
  put32(out, 0);
  put32(out, offset);
  out.insert(out.end(), info.begin(), info.end());
  out.insert(out.end(), parts.pixelData.begin(), parts.pixelData.end());
  return out;
}

// Packs one value per pixel (palette index, 16/32-bit word, or 0x00RRGGBB for
// 24 bits) into rows padded to 4 bytes, `values` given top-down; the rows are
// stored bottom-up unless `topDown`.
inline std::vector<uint8_t> packRows(const std::vector<uint32_t>& values, int32_t width,
                                     int32_t height, uint16_t bits, bool topDown) {
  const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  std::vector<uint8_t> out(stride * static_cast<size_t>(height), 0);
  for (int32_t row = 0; row < height; ++row) {
    const int32_t sourceRow = topDown ? row : height - 1 - row;
    uint8_t* dst = out.data() + stride * static_cast<size_t>(row);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t v = values[static_cast<size_t>(sourceRow) * width + x];
      const size_t bit = static_cast<size_t>(x) * bits;
      switch (bits) {
        case 1:
        case 4:
        case 8:
          dst[bit / 8] |= static_cast<uint8_t>(v << (8 - bits - bit % 8));
          break;
        default:
          for (size_t i = 0; i < bits / 8u; ++i)
            dst[bit / 8 + i] = static_cast<uint8_t>(v >> (8 * i));
          break;
      }
    }
  }
  return out;
}

// Encodes palette indexes (top-down, width x height) as an RLE8 (`bits` 8)
// or RLE4 (`bits` 4) stream the way common encoders write it: rows from the
// bottom up; a row of an odd width padded with a copy of its last pixel to
// an even count when `padOddRows` (so the row's last run or absolute block
// goes one pixel past the width); runs of equal indexes as encoded runs and
// stretches of three or more differing ones as absolute blocks; an end of
// line after every row and an end of bitmap at the end.
inline std::vector<uint8_t> encodeRle(const std::vector<uint32_t>& indexes, int32_t width,
                                      int32_t height, uint16_t bits, bool padOddRows = true) {
  std::vector<uint8_t> out;
  auto nibbles = [&](const std::vector<uint32_t>& run) {
    for (size_t i = 0; i < run.size(); i += 2) {
      const uint32_t low = i + 1 < run.size() ? run[i + 1] : 0;
      out.push_back(static_cast<uint8_t>(run[i] << 4 | low));
    }
  };
  for (int32_t y = height - 1; y >= 0; --y) {
    std::vector<uint32_t> row(indexes.begin() + static_cast<ptrdiff_t>(y) * width,
                              indexes.begin() + static_cast<ptrdiff_t>(y + 1) * width);
    if (padOddRows && width % 2 != 0) row.push_back(row.back());
    size_t i = 0;
    while (i < row.size()) {
      size_t run = 1;
      while (i + run < row.size() && row[i + run] == row[i] && run < 255) ++run;
      if (run >= 2) {
        out.push_back(static_cast<uint8_t>(run));
        out.push_back(static_cast<uint8_t>(bits == 8 ? row[i] : (row[i] << 4 | row[i])));
        i += run;
        continue;
      }
      // A stretch of differing indexes, up to the start of the next run.
      size_t end = i + 1;
      while (end < row.size() && end - i < 255 &&
             (end + 1 >= row.size() || row[end] != row[end + 1])) {
        ++end;
      }
      if (end - i < 3) {
        for (; i < end; ++i) {
          out.push_back(1);
          out.push_back(static_cast<uint8_t>(bits == 8 ? row[i] : row[i] << 4));
        }
        continue;
      }
      const std::vector<uint32_t> block(row.begin() + static_cast<ptrdiff_t>(i),
                                        row.begin() + static_cast<ptrdiff_t>(end));
      out.push_back(0);
      out.push_back(static_cast<uint8_t>(block.size()));
      const size_t start = out.size();
      if (bits == 8) {
        for (uint32_t v : block) out.push_back(static_cast<uint8_t>(v));
      } else {
        nibbles(block);
      }
      if ((out.size() - start) % 2 != 0) out.push_back(0);
      i = end;
    }
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}
