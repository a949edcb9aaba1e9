// The FreeType backend's glyphs, for the tool that writes the glyph table:
// exactly what renderText draws for one code point at one cell height.
#pragma once

#include <cstdint>
#include <vector>

struct FreetypeGlyph {
  int32_t left = 0;  // ink box relative to the pen on the baseline
  int32_t top = 0;
  int32_t width = 0;
  int32_t rows = 0;
  int32_t advance = 0;
  std::vector<uint8_t> ink;  // width x rows, 1 where the glyph has ink
};

// The baseline's distance below the top of a cell `cellHeight` high (a
// CreateFontA height, 0 for the default size), or false when there is no
// usable face.
bool freetypeBaseline(int32_t cellHeight, int32_t& pixelAscent);

// The glyph of `codePoint` at `cellHeight`, or false when there is no face.
bool freetypeGlyph(int32_t cellHeight, char32_t codePoint, FreetypeGlyph& out);
