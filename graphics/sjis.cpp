#include "graphics/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// One converter for the whole program, opened on first use: glibc's "CP932"
// (Microsoft's table), or plain "SHIFT_JIS" where that name is missing.
iconv_t converter() {
  static const iconv_t cd = [] {
    iconv_t opened = iconv_open("UTF-32LE", "CP932");
    if (opened == kNoConverter) opened = iconv_open("UTF-32LE", "SHIFT_JIS");
    return opened;
  }();
  return cd;
}

bool isLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Without iconv: ASCII and half-width katakana decode, a double-byte
// character becomes one U+FFFD.
void decodeWithoutIconv(std::string_view bytes, std::u32string& out) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      out.push_back(byte);
    } else if (byte >= 0xA1 && byte <= 0xDF) {
      out.push_back(U'\uFF61' + (byte - 0xA1u));
    } else {
      out.push_back(kReplacementChar);
      if (isLeadByte(byte) && i + 1 < bytes.size()) ++i;
    }
  }
}

void appendUtf32Le(const char* begin, const char* end, std::u32string& out) {
  for (const char* p = begin; p + 4 <= end; p += 4) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    out.push_back(static_cast<char32_t>(b[0] | b[1] << 8 | b[2] << 16 | uint32_t{b[3]} << 24));
  }
}

}  // namespace

void decodeShiftJis(std::string_view bytes, std::u32string& out) {
  out.clear();
  const iconv_t cd = converter();
  if (cd == kNoConverter) {
    decodeWithoutIconv(bytes, out);
    return;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // iconv takes a non-const input pointer but only reads through it.
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char buffer[256];
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    const int error = errno;
    appendUtf32Le(buffer, outPtr, out);
    if (result != static_cast<size_t>(-1) || error == E2BIG) continue;
    // EILSEQ (bad byte) or EINVAL (lead byte cut off at the end).
    out.push_back(kReplacementChar);
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
}
