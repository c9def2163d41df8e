// Code page 437, the PC's character set, and its Unicode forms. Inside the programs text is
// CP437 bytes; these conversions are for the edges: terminal output, screen dumps, the
// book writer's UTF-8 sources.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cp437 {

// The glyph the PC shows for `byte`, including the symbols of 01h-1Fh and 7Fh; 00h shows as
// a blank (U+0020).
char32_t ToUnicode(std::uint8_t byte);
// The byte whose glyph is `codePoint`, if CP437 has one. Control characters U+0001-U+001F
// map to themselves; the symbol forms of 01h-1Fh map to those bytes too.
std::optional<std::uint8_t> FromUnicode(char32_t codePoint);

// Appends the UTF-8 encoding of `codePoint`.
void AppendUtf8(std::string& out, char32_t codePoint);
// Every byte as its glyph, in UTF-8.
std::string ToUtf8(std::string_view bytes);

// One UTF-8 sequence decoded from the front of `text`: its code point and length, or nothing
// when the bytes are not valid UTF-8 (length 0 then means "incomplete, more bytes needed").
struct Utf8Decoded {
  char32_t codePoint = 0;
  int length = 0;
  bool valid = false;
};
Utf8Decoded DecodeUtf8(std::string_view text);

}  // namespace cp437
