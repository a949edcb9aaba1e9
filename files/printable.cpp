#include "files/printable.h"

#include <cstdio>

std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte <= 0x7e) {
      out += c;
    } else {
      // The high half comes first: byte 0x1b becomes the four characters \x1b. A backslash in the
      // text passes unchanged.
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
  }
  return out;
}

void printMessage(std::string_view line) {
  // The line break is added after escaping, or it would show as \x0a.
  const std::string shown = printable(line) + "\n";
  std::fputs(shown.c_str(), stderr);
}
