// The FreeType text backend (Linux): the game's font "ＭＳ ゴシック" if it is
// installed, else a Japanese gothic face found through fontconfig, drawn as
// crisp one-bit glyphs like the Windows bitmap strikes.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/printable.h"
#include "graphics/canvas.h"
#include "graphics/sjis.h"
#include "graphics/text.h"
#include "graphics/text_freetype.h"

namespace {

// "ＭＳ ゴシック" in UTF-8, as fontconfig names families.
constexpr const char* kGameFace =
    "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";

// One rendered glyph: an ink mask (one byte per pixel, 0 or 1) in the shared
// pool, placed relative to the pen position on the baseline.
struct Glyph {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t rows = 0;
  int32_t advance = 0;
  size_t offset = 0;
};

struct TextFace {
  bool looked = false;
  bool usable = false;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // Font-unit extents of the cell: GDI's cell height is ascent + descent.
  int32_t unitAscent = 0;
  int32_t unitDescent = 0;
  int32_t sizedFor = 0;
  int32_t pixelAscent = 0;
  std::unordered_map<uint64_t, Glyph> glyphs;
  std::vector<uint8_t> inkPool;
  std::u32string codePoints;
};

TextFace& textFace() {
  static TextFace state;
  return state;
}

// How well a listed face suits the game: a monospaced gothic first, like
// "ＭＳ ゴシック"; ties go to the path so the choice does not depend on the
// order fontconfig lists fonts in.
int32_t faceScore(FcPattern* font) {
  int32_t score = 0;
  int spacing = 0;
  if (FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_MONO) {
    score += 2;
  }
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    const char* name = reinterpret_cast<const char*>(family);
    if (std::strstr(name, "Gothic") || std::strstr(name, "\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83")) {
      score += 1;
      break;
    }
  }
  return score;
}

// The file and face index of the best font matching `pattern`, or false.
bool pickFont(FcPattern* pattern, std::string& file, int& index) {
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_SPACING, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  FcObjectSetDestroy(objects);
  bool found = false;
  int32_t bestScore = -1;
  for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &path) != FcResultMatch) continue;
    int faceIndex = 0;
    FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &faceIndex);
    const int32_t score = faceScore(fonts->fonts[i]);
    const std::string candidate = reinterpret_cast<const char*>(path);
    if (score > bestScore || (score == bestScore && candidate < file)) {
      bestScore = score;
      file = candidate;
      index = faceIndex;
      found = true;
    }
  }
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  return found;
}

bool findFontFile(std::string& file, int& index) {
  if (!FcInit()) return false;
  FcPattern* byName = FcPatternCreate();
  FcPatternAddString(byName, FC_FAMILY, reinterpret_cast<const FcChar8*>(kGameFace));
  bool found = pickFont(byName, file, index);
  FcPatternDestroy(byName);
  if (!found) {
    FcPattern* byLanguage = FcPatternCreate();
    FcPatternAddString(byLanguage, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    found = pickFont(byLanguage, file, index);
    FcPatternDestroy(byLanguage);
  }
  // Fontconfig only finds the file; FreeType reads it. Its caches go now.
  FcFini();
  return found;
}

// Opens the face once per program; says once on stderr when there is none.
bool openFace(TextFace& state) {
  if (state.looked) return state.usable;
  state.looked = true;
  std::string file;
  int index = 0;
  if (!findFontFile(file, index)) {
    std::fprintf(stderr, "zelvora: no Japanese font found through fontconfig; text is not drawn\n");
    return false;
  }
  if (FT_Init_FreeType(&state.library) != 0 ||
      FT_New_Face(state.library, file.c_str(), index, &state.face) != 0) {
    printMessage("zelvora: cannot open font " + file + "; text is not drawn");
    return false;
  }
  // Windows takes the cell of a TrueType face from its OS/2 "win" extents.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(state.face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    state.unitAscent = os2->usWinAscent;
    state.unitDescent = os2->usWinDescent;
  } else {
    state.unitAscent = state.face->ascender;
    state.unitDescent = -state.face->descender;
  }
  if (state.unitAscent + state.unitDescent <= 0 || state.face->units_per_EM == 0) {
    printMessage("zelvora: font " + file + " has no usable metrics; text is not drawn");
    return false;
  }
  state.usable = true;
  return true;
}

int32_t roundedRatio(int64_t numerator, int64_t denominator) {
  return static_cast<int32_t>((2 * numerator + denominator) / (2 * denominator));
}

// Scales the face as CreateFontA reads a height: a positive `fontHeight` is
// the cell height (ascent + descent), a negative one the em height.
bool sizeFace(TextFace& state, int32_t fontHeight) {
  if (state.sizedFor == fontHeight) return true;
  const int64_t cellUnits = state.unitAscent + state.unitDescent;
  const int64_t unitsPerEm = state.face->units_per_EM;
  int32_t pixelsPerEm = 0;
  if (fontHeight > 0) {
    pixelsPerEm = roundedRatio(int64_t{fontHeight} * unitsPerEm, cellUnits);
    state.pixelAscent = roundedRatio(int64_t{fontHeight} * state.unitAscent, cellUnits);
  } else {
    pixelsPerEm = -fontHeight;
    state.pixelAscent = roundedRatio(int64_t{pixelsPerEm} * state.unitAscent, unitsPerEm);
  }
  if (pixelsPerEm < 1) pixelsPerEm = 1;
  if (FT_Set_Pixel_Sizes(state.face, 0, static_cast<FT_UInt>(pixelsPerEm)) != 0) {
    state.sizedFor = 0;
    return false;
  }
  state.sizedFor = fontHeight;
  return true;
}

// The glyph of `codePoint` at the current size, rendered on first use.
const Glyph* glyphFor(TextFace& state, int32_t cellHeight, char32_t codePoint) {
  const uint64_t key = uint64_t{static_cast<uint32_t>(cellHeight)} << 32 | codePoint;
  if (const auto cached = state.glyphs.find(key); cached != state.glyphs.end()) {
    return &cached->second;
  }
  if (!sizeFace(state, cellHeight)) return nullptr;
  const FT_UInt glyphIndex = FT_Get_Char_Index(state.face, codePoint);
  if (FT_Load_Glyph(state.face, glyphIndex,
                    FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) {
    // Kept as an empty glyph so that it is not tried again on every call.
    return &state.glyphs.emplace(key, Glyph{}).first->second;
  }
  const FT_GlyphSlot slot = state.face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  Glyph glyph;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int32_t>(bitmap.width);
  glyph.rows = static_cast<int32_t>(bitmap.rows);
  glyph.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
  glyph.offset = state.inkPool.size();
  const int32_t pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
  for (int32_t row = 0; row < glyph.rows; ++row) {
    const unsigned char* line = bitmap.buffer + static_cast<ptrdiff_t>(row) * pitch;
    for (int32_t column = 0; column < glyph.width; ++column) {
      bool ink = false;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        ink = (line[column >> 3] >> (7 - (column & 7))) & 1;
      } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        ink = line[column] >= 128;
      }
      state.inkPool.push_back(ink ? 1 : 0);
    }
  }
  return &state.glyphs.emplace(key, glyph).first->second;
}

void drawGlyph(Canvas& canvas, const TextFace& state, const Glyph& glyph, int32_t originX,
               int32_t originY, uint32_t pixel, CanvasRect& inked) {
  const uint8_t* ink = state.inkPool.data() + glyph.offset;
  for (int32_t row = 0; row < glyph.rows; ++row) {
    const int32_t y = originY + row;
    if (y < 0 || y >= canvas.height) continue;
    uint32_t* line = canvas.pixels + static_cast<ptrdiff_t>(y) * canvas.width;
    for (int32_t column = 0; column < glyph.width; ++column) {
      const int32_t x = originX + column;
      if (x >= 0 && x < canvas.width && ink[row * glyph.width + column] != 0) {
        line[x] = pixel;
        includePixel(inked, x, y);
      }
    }
  }
}

}  // namespace

CanvasRect renderText(Canvas& canvas, int32_t x, int32_t y, const char* sjisText,
                      int32_t styleHeight, uint32_t colorRefValue) {
  CanvasRect inked;
  if (sjisText == nullptr || sjisText[0] == '\0' || !canvas.attached()) return inked;
  const int32_t cellHeight = resolvedCellHeight(styleHeight);
  TextFace& state = textFace();
  if (!openFace(state) || !sizeFace(state, cellHeight)) return inked;
  decodeShiftJis(sjisText, state.codePoints);
  const uint32_t pixel = Canvas::pixelFromColorRef(colorRefValue);
  const int32_t baseline = y + state.pixelAscent;
  int32_t penX = x;
  for (const char32_t codePoint : state.codePoints) {
    const Glyph* glyph = glyphFor(state, cellHeight, codePoint);
    if (glyph == nullptr) continue;
    drawGlyph(canvas, state, *glyph, penX + glyph->left, baseline - glyph->top, pixel, inked);
    penX += glyph->advance;
  }
  return inked;
}

bool freetypeBaseline(int32_t styleHeight, int32_t& pixelAscent) {
  const int32_t cellHeight = resolvedCellHeight(styleHeight);
  TextFace& state = textFace();
  if (!openFace(state) || !sizeFace(state, cellHeight)) return false;
  pixelAscent = state.pixelAscent;
  return true;
}

bool freetypeGlyph(int32_t styleHeight, char32_t codePoint, FreetypeGlyph& out) {
  const int32_t cellHeight = resolvedCellHeight(styleHeight);
  TextFace& state = textFace();
  if (!openFace(state)) return false;
  const Glyph* glyph = glyphFor(state, cellHeight, codePoint);
  if (glyph == nullptr) return false;
  out.left = glyph->left;
  out.top = glyph->top;
  out.width = glyph->width;
  out.rows = glyph->rows;
  out.advance = glyph->advance;
  const uint8_t* ink = state.inkPool.data() + glyph->offset;
  out.ink.assign(ink, ink + static_cast<ptrdiff_t>(glyph->width) * glyph->rows);
  return true;
}
