/*
 * Feeds Shift-JIS byte strings to decodeShiftJis and compares the UTF-32 text it writes with the
 * expected code points. A table covers plain, half-width, double-byte and malformed input, each
 * row as its own named test. A separate test then decodes one long string built in a loop.
 */
#include "graphics/sjis.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct SjisCase {
  const char* label;
  // A view carries its own length, so the row with a NUL byte inside keeps the bytes after it.
  std::string_view bytes;
  std::u32string codePoints;
};

class SjisDecoding : public testing::TestWithParam<SjisCase> {};

TEST_P(SjisDecoding, GivesTheCodePoints) {
  // Starts non-empty, so a decoder that appended to the output instead of replacing it would fail.
  std::u32string out = U"left over from an earlier call";
  decodeShiftJis(GetParam().bytes, out);
  EXPECT_EQ(out, GetParam().codePoints);
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    Table, SjisDecoding,
    testing::Values(SjisCase{"Empty", ""sv, U""}, SjisCase{"Ascii", "Zelvora"sv, U"Zelvora"},
                    SjisCase{"CreditsText", "10\x96\x87"sv, U"10\u679A"},
                    SjisCase{"FormatText", "%d\x96\x87"sv, U"%d\u679A"},
                    SjisCase{"GameFace", "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e"sv,
                             U"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF"},
                    SjisCase{"HalfWidthKatakana", "\xCA\xDE\xB0\xBC\xDE\xAE\xDD"sv,
                             U"\uFF8A\uFF9E\uFF70\uFF7C\uFF9E\uFF6E\uFF9D"},
                    SjisCase{"KatakanaRangeEnds", "\xA1\xDF"sv, U"\uFF61\uFF9F"},
                    SjisCase{"LeadByteCutOffAtEnd", "ab\x96"sv, U"ab\uFFFD"},
                    SjisCase{"LoneLeadByte", "\x81"sv, U"\uFFFD"},
                    SjisCase{"BadTrailKeepsNextAscii", "\x81\x20x"sv, U"\uFFFD x"},
                    SjisCase{"BadByteThenKanji", "\xFF\x96\x87"sv, U"\uFFFD\u679A"},
                    SjisCase{"EmbeddedNulIsACharacter", "a\0b"sv, std::u32string(U"a\0b", 3)}),
    [](const testing::TestParamInfo<SjisCase>& testParam) {
      return std::string(testParam.param.label);
    });

TEST(SjisDecodingLong, LongTextDecodesCompletely) {
  // Longer than one conversion chunk, with a bad byte in the middle.
  std::string bytes;
  std::u32string expected;
  for (int i = 0; i < 300; ++i) {
    // Three bytes give two code points, so 300 rounds make 900 bytes and 600 code points, with
    // kanji starting at odd and even offsets alike.
    bytes += "\x96\x87z";
    expected += U"\u679Az";
  }
  bytes += "\x81 tail";
  expected += U"\uFFFD tail";
  std::u32string out;
  decodeShiftJis(bytes, out);
  EXPECT_EQ(out, expected);
}

}  // namespace
