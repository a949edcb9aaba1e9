#include "graphics/glyph_table.h"

#include "graphics/text.h"

namespace {

bool isLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool isTrailByte(unsigned char byte) {
  return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

const TableSize* sizeFor(const GlyphTable& table, int32_t cellHeight) {
  for (size_t i = 0; i < table.sizeCount; ++i) {
    if (table.sizes[i].cellHeight == cellHeight) return &table.sizes[i];
  }
  return nullptr;
}

const TableGlyph* glyphFor(const GlyphTable& table, const TableSize& size, uint16_t code) {
  const TableGlyph* first = table.glyphs + size.firstGlyph;
  size_t low = 0;
  size_t high = size.glyphCount;
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (first[middle].sjisCode < code) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < size.glyphCount && first[low].sjisCode == code ? first + low : nullptr;
}

void drawGlyph(Canvas& canvas, const uint8_t* ink, const TableGlyph& glyph, int32_t originX,
               int32_t originY, uint32_t pixel, CanvasRect& inked) {
  uint32_t bit = glyph.inkBit;
  for (int32_t row = 0; row < glyph.rows; ++row) {
    const int32_t y = originY + row;
    for (int32_t column = 0; column < glyph.width; ++column, ++bit) {
      const int32_t x = originX + column;
      if (y < 0 || y >= canvas.height || x < 0 || x >= canvas.width) continue;
      if ((ink[bit >> 3] >> (7 - (bit & 7))) & 1) {
        canvas.pixels[static_cast<ptrdiff_t>(y) * canvas.width + x] = pixel;
        includePixel(inked, x, y);
      }
    }
  }
}

}  // namespace

CanvasRect renderTextFromTable(const GlyphTable& table, Canvas& canvas, int32_t x, int32_t y,
                               const char* sjisText, int32_t cellHeight, uint32_t colorRefValue) {
  CanvasRect inked;
  if (sjisText == nullptr || sjisText[0] == '\0' || !canvas.attached()) return inked;
  const TableSize* size = sizeFor(table, resolvedCellHeight(cellHeight));
  if (size == nullptr) return inked;
  const uint32_t pixel = Canvas::pixelFromColorRef(colorRefValue);
  const int32_t baseline = y + size->pixelAscent;
  int32_t penX = x;
  for (const char* p = sjisText; *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    uint16_t code = byte;
    if (isLeadByte(byte) && isTrailByte(static_cast<unsigned char>(p[1]))) {
      code = static_cast<uint16_t>(byte << 8 | static_cast<unsigned char>(p[1]));
      ++p;
    }
    const TableGlyph* glyph = glyphFor(table, *size, code);
    if (glyph == nullptr) continue;
    drawGlyph(canvas, table.ink, *glyph, penX + glyph->left, baseline - glyph->top, pixel, inked);
    penX += glyph->advance;
  }
  return inked;
}
