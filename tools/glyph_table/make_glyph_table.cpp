// make_glyph_table: renders the game's characters with the FreeType backend
// and writes them as a C++ glyph table (graphics/glyph_table.h), so that the
// glyph-table backend draws the same pixels without FreeType.
//
//   make_glyph_table --out FILE.cpp
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/sjis.h"
#include "graphics/text_freetype.h"
#include "tools/glyph_table/game_glyphs.h"

namespace {

bool isLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The characters of a Shift-JIS string: code -> its bytes.
std::map<uint16_t, std::string> charactersOf(std::string_view sjis) {
  std::map<uint16_t, std::string> out;
  for (size_t i = 0; i < sjis.size(); ++i) {
    const auto byte = static_cast<unsigned char>(sjis[i]);
    if (isLeadByte(byte) && i + 1 < sjis.size()) {
      const auto trail = static_cast<unsigned char>(sjis[i + 1]);
      out[static_cast<uint16_t>(byte << 8 | trail)] = std::string(sjis.substr(i, 2));
      ++i;
    } else {
      out[byte] = std::string(1, sjis[i]);
    }
  }
  return out;
}

struct Writer {
  std::ostringstream sizes;
  std::ostringstream glyphs;
  std::vector<uint8_t> bits;
  uint32_t glyphCount = 0;

  uint32_t addInk(const std::vector<uint8_t>& ink) {
    const auto first = static_cast<uint32_t>(bits.size());
    bits.insert(bits.end(), ink.begin(), ink.end());
    return first;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "--out") {
    std::fprintf(stderr, "usage: make_glyph_table --out FILE.cpp\n");
    return 2;
  }
  Writer w;
  std::u32string decoded;
  for (const GlyphSet& set : kGameGlyphSets) {
    int32_t ascent = 0;
    if (!freetypeBaseline(set.cellHeight, ascent)) {
      std::fprintf(stderr, "make_glyph_table: no usable Japanese face (fonts-ipafont-gothic)\n");
      return 1;
    }
    const uint32_t first = w.glyphCount;
    for (const auto& [code, bytes] : charactersOf(set.sjisCharacters)) {
      decodeShiftJis(bytes, decoded);
      FreetypeGlyph glyph;
      if (decoded.size() != 1 || !freetypeGlyph(set.cellHeight, decoded[0], glyph)) {
        std::fprintf(stderr, "make_glyph_table: no glyph for Shift-JIS code 0x%X at height %d\n",
                     code, set.cellHeight);
        return 1;
      }
      w.glyphs << "    {0x" << std::hex << code << std::dec << ", " << glyph.left << ", "
               << glyph.top << ", " << glyph.width << ", " << glyph.rows << ", " << glyph.advance
               << ", " << w.addInk(glyph.ink) << "},\n";
      ++w.glyphCount;
    }
    w.sizes << "    {" << set.cellHeight << ", " << ascent << ", " << first << ", "
            << w.glyphCount - first << "},\n";
  }
  std::ostringstream out;
  out << "// Written by make_glyph_table from the FreeType backend; not edited by hand.\n"
         "#include \"graphics/glyph_table.h\"\n\nnamespace {\n\n"
         "constexpr TableSize kSizes[] = {\n"
      << w.sizes.str() << "};\n\nconstexpr TableGlyph kGlyphs[] = {\n"
      << w.glyphs.str() << "};\n\nconstexpr uint8_t kInk[] = {";
  for (size_t i = 0; i < w.bits.size(); i += 8) {
    unsigned value = 0;
    for (size_t b = 0; b < 8; ++b) {
      value = value << 1 | (i + b < w.bits.size() && w.bits[i + b] != 0 ? 1u : 0u);
    }
    out << (i % 128 == 0 ? "\n    " : " ") << value << ",";
  }
  out << "\n};\n\n}  // namespace\n\n"
         "const GlyphTable kGameGlyphTable = {kSizes, sizeof kSizes / sizeof kSizes[0], kGlyphs, "
         "kInk};\n";
  const std::string text = out.str();
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << text;
  if (!file.flush()) {
    std::fprintf(stderr, "make_glyph_table: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
