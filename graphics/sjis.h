// Shift-JIS (code page 932) decoding for the text backend that does not hand
// bytes to Windows: the game's texts ("Zelvora", "%d\x96\x87") become code
// points the FreeType face can look up.
#pragma once

#include <string>
#include <string_view>

// The code point drawn for a byte that does not decode.
inline constexpr char32_t kReplacementChar = U'\uFFFD';

// Clears `out` and appends the code points of `bytes`. Single-byte ASCII,
// half-width katakana (0xA1..0xDF) and double-byte characters decode as code
// page 932 does. A byte that starts no valid character (a bad lead or trail
// byte, or a lead byte cut off at the end) becomes one U+FFFD and decoding
// goes on with the next byte, so a bad lead byte never swallows the ASCII
// character after it. The storage of `out` is reused: once it is large enough,
// decoding allocates nothing.
void decodeShiftJis(std::string_view bytes, std::u32string& out);
