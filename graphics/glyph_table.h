// Text drawn from a glyph table: the one-bit glyphs of the game's face at
// the cell heights the game uses, written at build time by make_glyph_table
// from the FreeType backend, so a program without FreeType (the browser
// build) draws the same pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/canvas.h"

// One glyph: its Shift-JIS code (a byte, or lead byte << 8 | trail byte),
// its ink box relative to the pen on the baseline, and its advance. The ink
// is `width` x `rows` bits, row by row, from bit `inkBit` of the table's ink.
struct TableGlyph {
  uint16_t sjisCode;
  int16_t left;
  int16_t top;
  int16_t width;
  int16_t rows;
  int16_t advance;
  uint32_t inkBit;
};

// The glyphs of one cell height, sorted by code, and where its baseline lies.
struct TableSize {
  int32_t cellHeight;
  int32_t pixelAscent;
  uint32_t firstGlyph;
  uint32_t glyphCount;
};

struct GlyphTable {
  const TableSize* sizes;
  size_t sizeCount;
  const TableGlyph* glyphs;
  const uint8_t* ink;  // bits, most significant first
};

// The table make_glyph_table wrote for the game's texts.
extern const GlyphTable kGameGlyphTable;

// Draws like renderText, from `table`, and returns the box it inked. A height
// or a character the table lacks draws nothing (and a missing character does
// not move the pen); a height of 0 is the table's default-size cell.
CanvasRect renderTextFromTable(const GlyphTable& table, Canvas& canvas, int32_t x, int32_t y,
                               const char* sjisText, int32_t cellHeight, uint32_t colorRefValue);
