// The back-buffered drawing surface every frame of the game is drawn into.
//
// A Canvas is a software raster that gives the pixels GDI would give for the
// same calls: rectangles and ellipses exclude their right and bottom edges, a
// 1-pixel pen draws inside the box, lines omit their end point, wide solid pens
// have round ends, and a colour component is cut to its low 8 bits. Pixels are
// 0x00RRGGBB, rows top-down, `width` pixels per row.
//
// The surface keeps a text style, a pen and a brush; each drawing call uses the
// stored style for that one call.
//
// graphics/ is the platform-free drawing layer below game/, machine/ and
// prizes/: this surface, bitmap files, sprites and their cache, PNG output.
// Text is one free function (graphics/text.h) that each text backend defines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "catalog/rect.h"

// A 1-based grid cell; 0 where a coordinate lies in no band.
struct GridCell {
  int32_t column = 0;
  int32_t row = 0;
  friend bool operator==(const GridCell&, const GridCell&) = default;
};

class Canvas {
 public:
  Canvas();

  // Gives the surface a back buffer of its own (width x height, contents
  // unspecified until the first clear). Re-attaching releases the earlier one.
  void attachBuffer(int32_t newWidth, int32_t newHeight);
  // Draws into memory owned by someone else (the Win32 shell's DIB section).
  void attachExternal(uint32_t* externalPixels, int32_t newWidth, int32_t newHeight);
  bool attached() const { return pixels != nullptr; }

  // Every frame starts black, and the game draws on a small part of the
  // buffer, so clearBlack clears only what was drawn since the last clear.
  // Code that writes `pixels` other than through these operations (the
  // shells, say) says where with markDrawn, or markAllDrawn.
  void markDrawn(int64_t left, int64_t top, int64_t right, int64_t bottom);
  void markAllDrawn() { drawnAll = true; }
  // Whether the box left..right x top..bottom (right and bottom excluded,
  // inside the buffer) lies in what is marked drawn already.
  bool drawnCovers(int64_t left, int64_t top, int64_t right, int64_t bottom) const {
    if (drawnAll) return true;
    for (int64_t band = top / kDrawnBandRows; band <= (bottom - 1) / kDrawnBandRows; ++band) {
      const DrawnSpan& span = drawnBands[static_cast<size_t>(band)];
      if (left < span.left || right > span.right) return false;
    }
    return true;
  }

  void clearBlack();
  // clearBlack for a caller that is about to overwrite every pixel of the
  // box keepLeft..keepRight x keepTop..keepBottom (right and bottom
  // excluded) before anything reads the buffer: those pixels are left as
  // they are.
  void clearBlackAround(int64_t keepLeft, int64_t keepTop, int64_t keepRight, int64_t keepBottom);
  void clearWhite();

  void setTextStyle(int32_t newFontHeight, int32_t red, int32_t green, int32_t blue);
  // Shift-JIS text in the stored style; (x, y) is the top-left corner of the
  // first character cell. Defined by the text backend the program links
  // (graphics/text.h), which reports the box it inked for clearBlack.
  void drawText(int32_t x, int32_t y, const char* text);

  void setPen(int32_t newPenWidth, int32_t red, int32_t green, int32_t blue);
  void setBrush(int32_t red, int32_t green, int32_t blue);

  void drawRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void drawEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void drawGrid(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t rows,
                int32_t columns);

  static int32_t pointInRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x,
                             int32_t y);
  static GridCell gridCellAt(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t rows,
                             int32_t columns, int32_t x, int32_t y);
  static CanvasRect gridCellRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                 int32_t rows, int32_t columns, int32_t row, int32_t column);

  // Draws the image/mask pair of bitmap files at (x, y), both scaled to
  // width x height: the back buffer becomes (D | mask) & image, clipped.
  void drawSprite(int32_t x, int32_t y, const char* imageFile, const char* maskFile,
                  int32_t spriteWidth, int32_t spriteHeight);

  // Draws pictures already looked up (graphics/sprite_cache.h) as drawSprite
  // does, but only the sprite rows whose bit is set in `rows` (bit r: row r
  // from the sprite's top; a sprite of more than 64 rows draws the rows from
  // 64 on only when bit 63 is set).
  void drawSpriteRows(int32_t x, int32_t y, const uint32_t* image, const uint32_t* mask,
                      int32_t spriteWidth, int32_t spriteHeight, uint64_t rows);

  // One sprite of drawSpriteBatch: its top-left corner, the rows to draw
  // (bit r: row r from the sprite's top) and which of the two pictures it
  // shows.
  struct BatchedSprite {
    int32_t x;
    int32_t y;
    uint32_t rows;
    int32_t picture;
  };
  // Draws the sprites in order as drawSpriteRows draws each one's rows, for
  // sprites of spriteWidth x spriteHeight (at most 32 rows), with the
  // pictures images[p] and masks[p]; a sprite with another picture number
  // is left out. Made for thousands of small sprites wholly inside the
  // buffer, which cost little more than their rows.
  void drawSpriteBatch(const BatchedSprite* sprites, size_t count, const uint32_t* const images[2],
                       const uint32_t* const masks[2], int32_t spriteWidth, int32_t spriteHeight);

  // The Win32 RGB() value of three components, each cut to its low 8 bits.
  static uint32_t colorRef(int32_t red, int32_t green, int32_t blue);
  // A COLORREF (0x00BBGGRR) as a back-buffer pixel (0x00RRGGBB).
  static uint32_t pixelFromColorRef(uint32_t colorRefValue);

  uint32_t pixelAt(int32_t x, int32_t y) const { return pixels[y * width + x]; }

  // The back buffer.
  uint32_t* pixels = nullptr;
  // The frame's size from construction (catalog/geometry.h) until attached.
  int32_t width = 0;
  int32_t height = 0;

  // The stored styles, as given (components are cut only when used).
  int32_t textRed = 255;
  int32_t textGreen = 0;
  int32_t textBlue = 0;
  int32_t fontHeight = 15;
  int32_t penRed = 255;
  int32_t penGreen = 0;
  int32_t penBlue = 0;
  int32_t penWidth = 1;
  int32_t brushRed = 255;
  int32_t brushGreen = 0;
  int32_t brushBlue = 0;

 private:
  // Widens the drawn area by a shape drawn with the current pen around a box.
  void notePenDrawn(int64_t left, int64_t top, int64_t right, int64_t bottom);

  // The columns left..right (right excluded) of one band of rows; empty when
  // left >= right.
  struct DrawnSpan {
    int32_t left = 0;
    int32_t right = 0;
  };
  // Rows are marked drawn in bands of this many: the HUD's text and the
  // machine lie side by side in a few bands only, so a clear leaves the
  // black between them under the machine alone.
  static constexpr int64_t kDrawnBandRows = 16;

  // Fills with black the columns left..right of rows top..bottom, leaving
  // out the kept box.
  void fillBlackAround(int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t keepLeft,
                       int64_t keepTop, int64_t keepRight, int64_t keepBottom);
  void forgetDrawn();

  std::vector<uint32_t> ownedPixels;
  // What may differ from black since the last clearBlack: everything, or in
  // each band of kDrawnBandRows rows the columns of its span.
  bool drawnAll = true;
  std::vector<DrawnSpan> drawnBands;
};

// Whether sprites are blended eight pixels at a time (an AVX2 register, on
// x86-64 processors that have it) or four (SSE2 on x86-64, SIMD128 in the
// browser). Both give the same pixels. setWideSpriteBlend(false) turns the
// wide blend off, so tests can check both; it turns on only where the
// processor has it. Returns what is now in use.
bool wideSpriteBlend();
bool setWideSpriteBlend(bool on);
