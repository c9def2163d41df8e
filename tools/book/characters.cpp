#include "tools/book/characters.h"

#include <cstdio>

#include "codepage/cp437.h"

namespace book {
namespace {

struct Substitute {
  char32_t from;
  std::string_view to;
};

// Characters an author's editor writes that code page 437 has no form of, and the plain
// spelling that reads the same on the PC's screen. (Letters with a form of their own, such as
// é, è, à, ç, ô, ü, «, », need none.)
constexpr Substitute kStandIns[] = {
    // Quotes, dashes and dots of typography.
    {0x2018, "'"},
    {0x2019, "'"},
    {0x201A, "'"},
    {0x201B, "'"},
    {0x2032, "'"},
    {0x00B4, "'"},
    {0x02BC, "'"},
    {0x201C, "\""},
    {0x201D, "\""},
    {0x201E, "\""},
    {0x201F, "\""},
    {0x2033, "\""},
    {0x00A8, "\""},
    {0x2039, "<"},
    {0x203A, ">"},
    {0x2010, "-"},
    {0x2011, "-"},
    {0x2012, "-"},
    {0x2013, "-"},
    {0x2014, "-"},
    {0x2015, "-"},
    {0x2212, "-"},
    {0x00AD, "-"},
    {0x00AF, "-"},
    {0x2026, "..."},
    {0x2044, "/"},
    {0x00A6, "|"},
    // Blanks of other widths.
    {0x00A0, " "},
    {0x2002, " "},
    {0x2003, " "},
    {0x2004, " "},
    {0x2005, " "},
    {0x2006, " "},
    {0x2007, " "},
    {0x2008, " "},
    {0x2009, " "},
    {0x200A, " "},
    {0x202F, " "},
    {0x205F, " "},
    {0x3000, " "},
    // Signs with a plain look-alike. Signs without one (the euro, the trade and copyright
    // marks) get no stand-in: a spelled-out word would change the text, which the author
    // decides.
    {0x00D7, "x"},
    {0x00B9, "1"},
    {0x00B3, "3"},
    {0x00BE, "3/4"},
    // Accented letters without a form of their own: the letter without its accent.
    {0x00C0, "A"},
    {0x00C1, "A"},
    {0x00C2, "A"},
    {0x00C3, "A"},
    {0x00C8, "E"},
    {0x00CA, "E"},
    {0x00CB, "E"},
    {0x00CC, "I"},
    {0x00CD, "I"},
    {0x00CE, "I"},
    {0x00CF, "I"},
    {0x00D0, "D"},
    {0x00D2, "O"},
    {0x00D3, "O"},
    {0x00D4, "O"},
    {0x00D5, "O"},
    {0x00D8, "O"},
    {0x00D9, "U"},
    {0x00DA, "U"},
    {0x00DB, "U"},
    {0x00DD, "Y"},
    {0x00DE, "Th"},
    {0x00E3, "a"},
    {0x00F0, "d"},
    {0x00F5, "o"},
    {0x00F8, "o"},
    {0x00FD, "y"},
    {0x00FE, "th"},
    {0x0152, "OE"},
    {0x0153, "oe"},
    {0x0160, "S"},
    {0x0161, "s"},
    {0x017D, "Z"},
    {0x017E, "z"},
    {0x0178, "Y"},
    {0x0141, "L"},
    {0x0142, "l"},
};

// Characters that show nothing, by name.
struct Named {
  char32_t from;
  std::string_view name;
};
constexpr Named kNamed[] = {
    {0x0009, "a tab"},
    {0x00A0, "a no-break space"},
    {0x00AD, "a soft hyphen"},
    {0x200B, "a zero-width space"},
    {0x200C, "a zero-width non-joiner"},
    {0x200D, "a zero-width joiner"},
    {0x2060, "a word joiner"},
    {0xFEFF, "a byte-order mark"},
};

std::string CodePoint(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

}  // namespace

std::string CharacterName(char32_t c) {
  for (const Named& n : kNamed)
    if (n.from == c) return std::string(n.name) + " (" + CodePoint(c) + ")";
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return "a control (" + CodePoint(c) + ")";
  if ((c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000)
    return "a blank of another width (" + CodePoint(c) + ")";
  std::string glyph = "'";
  cp437::AppendUtf8(glyph, c);
  return glyph + "' (" + CodePoint(c) + ")";
}

std::string NotInCodePage(char32_t c, bool name) {
  std::string message = "character not in code page 437: " + CharacterName(c);
  const std::string_view standIn = StandIn(c);
  if (!standIn.empty()) return message + "; write '" + std::string(standIn) + "' instead";
  return message + "; code page 437 has nothing close to it: " +
         (name ? "a name needs another character"
               : "write another character, or its byte as \\x{..}");
}

std::string_view StandIn(char32_t c) {
  for (const Substitute& s : kStandIns)
    if (s.from == c) return s.to;
  return {};
}

std::string Visible(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c == U'\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x{%02X}", static_cast<unsigned>(c));
      out += hex;
    } else {
      cp437::AppendUtf8(out, c);
    }
  }
  return out;
}

}  // namespace book
