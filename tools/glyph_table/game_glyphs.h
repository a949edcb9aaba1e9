// Every character the game draws, by cell height: the HUD's caption (14) and
// credits (16: a signed number and the counter 枚), the About box's
// caption, lines and button (12); the stats panel (12) and its marks (16);
// the how-to-play panel (12, with the counter 枚; its title 18) and the PAUSE banner (32).
// The glyph table holds exactly these.
#pragma once

#include <cstdint>

struct GlyphSet {
  int32_t cellHeight;
  const char* sjisCharacters;
};

inline constexpr GlyphSet kGameGlyphSets[] = {
    {12,
     "\xCA\xDE\xB0\xBC\xDE\xAE\xDD\x8F\xEE\x95\xF1"  // the About box's caption
     "Zelvora Version 1.0(C) 2026 Zelvora developersOK"
     "\x96\x87"  // the how-to-play panel's counter 枚 ("10枚")
     // the stats panel and the prize marks: printable ASCII
     " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"},
    {14, "Zelvora"},
    {16, "-0123456789\x96\x87+ACJKOPT"},  // and the payout and jackpot marks
    {18, "HOW TOPLAY"},                       // the how-to-play panel's title
    {32, "PAUSE"},                            // the banner while paused
};
