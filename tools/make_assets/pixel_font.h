// A tiny 5 x 7 pixel font for the labels of the contact sheet and the words
// and numbers painted on the machine. Letters are upper case; lower case is
// drawn as upper case; unknown characters are drawn as a box.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

inline constexpr int32_t kGlyphWidth = 5;
inline constexpr int32_t kGlyphHeight = 7;
inline constexpr int32_t kGlyphAdvance = 6;

// Width in pixels of the text at the given scale (no trailing gap).
int32_t textWidth(std::string_view text, int32_t scale = 1);
// Calls plot(x, y) for every set pixel of the text, each font pixel a
// scale x scale square, the first glyph's top-left at (x, y).
void forEachTextPixel(std::string_view text, int32_t x, int32_t y, int32_t scale,
                      const std::function<void(int32_t, int32_t)>& plot);
