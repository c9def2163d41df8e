// Code page 437: each byte's glyph leads back to that byte (a glyph entered twice in the table,
// or a wrong one, would turn a writer's source or a terminal's input into another byte), and
// UTF-8 is decoded strictly, with an incomplete sequence told apart from a wrong one.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "codepage/cp437.h"

namespace {

TEST(Cp437, EveryByteButNulComesBackFromItsGlyph) {
  for (int byte = 1; byte < 256; ++byte) {
    const char32_t glyph = cp437::ToUnicode(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(cp437::FromUnicode(glyph), byte) << "byte " << byte;
    const std::string utf8 = cp437::ToUtf8(std::string(1, static_cast<char>(byte)));
    const cp437::Utf8Decoded decoded = cp437::DecodeUtf8(utf8);
    EXPECT_TRUE(decoded.valid) << "byte " << byte;
    EXPECT_EQ(decoded.codePoint, glyph) << "byte " << byte;
    EXPECT_EQ(decoded.length, static_cast<int>(utf8.size())) << "byte " << byte;
  }
  // NUL shows as a blank, and a blank is 20h.
  EXPECT_EQ(cp437::ToUnicode(0x00), U' ');
  EXPECT_EQ(cp437::FromUnicode(U'\u2603'), std::nullopt);  // a glyph the PC has not
}

struct Utf8Case {
  const char* name;
  std::string_view bytes;
  bool valid;
  int length;
  char32_t codePoint;
};

class Utf8Decode : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decode, GivesTheCodePointOrWhyNot) {
  const cp437::Utf8Decoded decoded = cp437::DecodeUtf8(GetParam().bytes);
  EXPECT_EQ(decoded.valid, GetParam().valid);
  EXPECT_EQ(decoded.length, GetParam().length);
  if (GetParam().valid) {
    EXPECT_EQ(decoded.codePoint, GetParam().codePoint);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cp437, Utf8Decode,
    testing::Values(Utf8Case{"Ascii", "A\xC3\xA9", true, 1, U'A'},
                    Utf8Case{"TwoBytes", "\xC3\xA9t\xC3\xA9", true, 2, U'\u00E9'},
                    Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", true, 4, U'\U0001F600'},
                    Utf8Case{"IncompleteAtTheEnd", "\xE2\x95", false, 0, 0},
                    Utf8Case{"BrokenByAnAsciiByte", "\xE2(", false, 1, 0},
                    Utf8Case{"Overlong", "\xC0\x80", false, 2, 0},
                    Utf8Case{"Surrogate", "\xED\xA0\x80", false, 3, 0},
                    Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", false, 4, 0},
                    Utf8Case{"LoneContinuation", "\x80", false, 1, 0}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

}  // namespace
