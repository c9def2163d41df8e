// The markup of text and tag lines: characters and escapes into the bytes the viewer reads,
// and the checks of one stored line.
#include <algorithm>
#include <cstdio>

#include "platform/core/cp437.h"
#include "tools/book/characters.h"
#include "tools/book/source_parser.h"

namespace book::detail {
namespace cp437 = platform::cp437;

namespace {

// Keeps bytes and columns equally long. `at` counts from 0 and the stored column from 1. The bytes
// of one escape share the place of its backslash, so a later error about one of them points at the
// escape.
void Emit(Located& out, std::uint8_t b, std::size_t at) {
  out.bytes.push_back(static_cast<char>(b));
  out.columns.push_back(static_cast<int>(at) + 1);
}

std::string HexByte(std::uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", b);
  return text;
}

// What the viewer makes of a byte with a meaning inside a line, and the escape that writes
// it on purpose; nothing for an ordinary byte.
std::string_view MarkupMeaning(std::uint8_t b, const container::ChapterEntry& entry) {
  // The fixed bytes are tested before the chapter's link characters, of which only the low byte
  // counts.
  if (b == container::kTab) return "which the viewer shows as a tab: write \\t for one";
  if (b == container::kAttributeByte)
    return "which the viewer reads as a colour change: write \\a{..} for one";
  if (b == container::kRunByte)
    return "which the viewer reads as a run of characters: write \\r{..} for one";
  if (b == (entry.linkOpen & 0xFF)) return "which opens a link in this chapter: write \\( for one";
  if (b == (entry.linkClose & 0xFF))
    return "which closes a link in this chapter: write \\) for one";
  return {};
}

}  // namespace

// Escape leaves i on the last character it used, so the loop's step lands on the next one. A
// failed escape ends the line at once, while a failed plain character only clears `ok`. In both
// cases nothing is returned and the caller stores no part of the line.
std::optional<Located> Parser::Markup(const Chars& chars, std::size_t from, bool tag) {
  const std::u32string& s = chars.text;
  Located out;
  bool ok = true;
  for (std::size_t i = from; i < s.size(); ++i) {
    if (s[i] != U'\\') {
      // Every character that cannot be stored is reported, not only the first.
      ok = PlainCharacter(s[i], i, tag, out) && ok;
    } else if (!Escape(s, i, out)) {
      return std::nullopt;
    }
  }
  if (!ok) return std::nullopt;
  return out;
}

bool Parser::PlainCharacter(char32_t c, std::size_t at, bool tag, Located& out) {
  const int column = static_cast<int>(at) + 1;
  const std::optional<std::uint8_t> b = cp437::FromUnicode(c);
  if (!b) {
    Error(column, NotInCodePage(c, false));
    return false;
  }
  if (*b == 0) {
    Error(column, CharacterName(c) + " is byte 00h, which would end the line here");
    return false;
  }
  // A real tab is what \t writes; the glyphs of the other markup bytes are not what they seem.
  // A tag line is never drawn as a line: only its runs are expanded.
  const std::string_view meaning = c == U'\t' || (tag && *b != container::kRunByte)
                                       ? ""
                                       : MarkupMeaning(*b, chapter_->chapter.entry);
  // With 11h as the opening character, a typed ◄ in a text line is refused here with the advice to
  // write \(, while the same glyph in a tag line is stored.
  if (!meaning.empty()) {
    const std::string_view standIn = StandIn(c);
    Error(column, CharacterName(c) + " is byte " + HexByte(*b) + ", " + std::string(meaning) +
                      (standIn.empty() ? "" : "; or write '" + std::string(standIn) + "' instead"));
    return false;
  }
  Emit(out, *b, at);
  return true;
}

// On entry i is at the backslash, and on success it is left at the last character of the escape.
// `at` keeps the place of the backslash for errors and columns.
bool Parser::Escape(const std::u32string& s, std::size_t& i, Located& out) {
  const container::ChapterEntry& entry = chapter_->chapter.entry;
  const std::size_t at = i;
  const int column = static_cast<int>(at) + 1;
  if (i + 1 >= s.size()) {
    Error(column, "a lone \\ at the end of the line: write \\\\");
    return false;
  }
  const char32_t e = s[++i];
  switch (e) {
    case U'\\':
      Emit(out, '\\', at);
      return true;
    case U't':
      Emit(out, container::kTab, at);
      return true;
    case U'(':
      // The byte comes from the entry as it stands now; a link-chars field further down the
      // chapter does not change lines already stored.
      Emit(out, static_cast<std::uint8_t>(entry.linkOpen), at);
      return true;
    case U')':
      Emit(out, static_cast<std::uint8_t>(entry.linkClose), at);
      return true;
    case U'|':
      Emit(out, container::kTagByte, at);
      return true;
    case U'a':
    case U'r':
    case U'x': {
      // The text between braces after the letter, as ASCII.
      const std::size_t open = i + 1;
      // npos stands for a missing opening brace as well as a missing closing one, so one message
      // serves both.
      const std::size_t close =
          open < s.size() && s[open] == U'{' ? s.find(U'}', open) : std::u32string::npos;
      if (close == std::u32string::npos) {
        const char letter = static_cast<char>(e);
        Error(column,
              std::string("\\") + letter + " needs its value in braces, as \\" + letter + "{..}");
        return false;
      }
      std::string inner;
      // A character outside ASCII becomes '?', which no number contains, so it ends in the usual
      // error about the value.
      for (std::size_t k = open + 1; k < close; ++k)
        inner += static_cast<char>(s[k] < 0x80 ? s[k] : '?');
      i = close;
      return BracedEscape(e, inner, at, close + 1 >= s.size(), out);
    }
    default:
      Error(column, "unknown escape: use \\\\ \\t \\( \\) \\| \\a{HH} \\r{N} or \\x{HH ..}");
      return false;
  }
}

bool Parser::BracedEscape(char32_t letter, const std::string& inner, std::size_t at, bool atLineEnd,
                          Located& out) {
  const int column = static_cast<int>(at) + 1;
  if (letter == U'a') {
    const auto n = Number("0x" + inner);
    if (!n || *n > 255 || inner.empty()) {
      Error(column, "\\a{..} takes one attribute in hexadecimal, 00 to FF");
      return false;
    }
    // \a{1F} gives 0Dh 1Fh, and \a{0D} gives 0Dh 0Dh 0Dh.
    Emit(out, container::kAttributeByte, at);
    // The viewer reads 0Dh 0Dh y as attribute 00h (y swallowed): 0Dh needs 0Dh 0Dh 0Dh.
    if (*n == container::kAttributeByte) Emit(out, container::kAttributeByte, at);
    Emit(out, static_cast<std::uint8_t>(*n), at);
    return true;
  }
  if (letter == U'r') {
    const auto n = Number(inner);
    if (!n || *n < 1 || *n > 255) {
      Error(column, "\\r{..} takes a count from 1 to 255");
      return false;
    }
    if (atLineEnd) {
      // The viewer would take the line's terminator as the character to repeat.
      Error(column, "\\r{..} needs the character to repeat after it");
      return false;
    }
    // Only the marker and the count are written; the character to repeat is whatever the line
    // holds next. \r{5}- is stored as the three bytes FFh 05h 2Dh.
    Emit(out, container::kRunByte, at);
    Emit(out, static_cast<std::uint8_t>(*n), at);
    return true;
  }
  // Blanks part the bytes: \x{41 7} gives 41h 07h, while \x{4107} is one number above 255 and is
  // refused. These bytes skip the checks for plain characters, so only the check of the whole line
  // judges them.
  bool any = false;
  for (std::size_t k = 0; k < inner.size();) {
    if (inner[k] == ' ') {
      ++k;
      continue;
    }
    const std::size_t end = std::min(inner.find(' ', k), inner.size());
    const auto n = Number("0x" + inner.substr(k, end - k));
    if (!n || *n > 255) {
      Error(column, "\\x{..} takes bytes in hexadecimal, 00 to FF");
      return false;
    }
    Emit(out, static_cast<std::uint8_t>(*n), at);
    any = true;
    k = end;
  }
  // Reached with empty braces and also with braces that hold nothing but blanks.
  if (!any) {
    Error(column, "\\x{} holds no byte");
    return false;
  }
  return true;
}

void Parser::Stored(const Chars& chars, bool tag) {
  // A text line's content follows the "|"; a tag line is stored from its "≡" (or "=") on.
  std::optional<Located> located = Markup(chars, 1, tag);
  if (!located) return;
  // Markup started after the first character, so the tag byte is added here. The column goes in
  // with it, or the columns of the later bytes would be off by one.
  if (tag) {
    located->bytes.insert(located->bytes.begin(), static_cast<char>(container::kTagByte));
    located->columns.insert(located->columns.begin(), 1);
  }
  if (!CheckStoredLine(*located, tag)) return;
  // The three lists grow together: index k names the same stored line in each of them.
  chapter_->chapter.lines.push_back(located->bytes);
  chapter_->lineNumbers.push_back(line_);
  chapter_->columns.push_back(std::move(located->columns));
}

bool Parser::CheckStoredLine(const Located& located, bool tag) {
  const std::string& bytes = located.bytes;
  const auto column = [&](std::size_t k) {
    return k < located.columns.size() ? located.columns[k] : 1;
  };
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::span<const std::uint8_t> span(data, bytes.size());
  // The column given is that of the first byte that no longer fits.
  if (bytes.size() > container::kMaxLineBytes) {
    Error(column(container::kMaxLineBytes),
          "line of " + std::to_string(bytes.size()) + " bytes: at most 219 fit");
    return false;
  }
  const std::string_view fault = container::LineFault(span);
  if (!fault.empty()) {
    // Finds the first 00h that does not directly follow a 0Dh, since after 0Dh it is an attribute
    // value. If there is none, the error points at the last byte.
    std::size_t k = 0;
    while (k < bytes.size() && !(bytes[k] == 0 && !(k > 0 && bytes[k - 1] == 0x0D))) ++k;
    Error(column(std::min(k, bytes.size() - 1)), std::string(fault));
    return false;
  }
  // A stored line carries no mark of its kind; its first byte and its length decide. So a line
  // whose bytes contradict the way it was written is refused in both directions.
  const bool looksLikeTag = bytes.size() >= 4 && data[0] == container::kTagByte;
  if (tag && !looksLikeTag) {
    Error(1, "a header tag is \"≡\" (or \"=\") and three characters, then its value");
    return false;
  }
  if (!tag && looksLikeTag) {
    Error(2,
          "a text line that starts with \"≡\" and holds 4 bytes would be read as a header "
          "tag");
    return false;
  }
  if (!tag && !bytes.empty() && data[0] == container::kEndLineByte) {
    Error(2, "a text line that starts with FEh would end the chapter");
    return false;
  }
  if (tag) return true;
  return CheckLinksClosed(located);
}

bool Parser::CheckLinksClosed(const Located& located) {
  // A link runs to its closing character; without one the viewer takes the rest of the row.
  const std::string& bytes = located.bytes;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const container::ChapterEntry& entry = chapter_->chapter.entry;
  const auto open = static_cast<std::uint8_t>(entry.linkOpen);
  const auto close = static_cast<std::uint8_t>(entry.linkClose);
  // With one character for both ends, the test for an opening would catch each of them and no link
  // would ever count as closed.
  if (open == close) return true;
  std::optional<std::size_t> unclosed;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    if (data[k] == container::kAttributeByte) {
      // Stops on the last byte of the colour escape, so a link character used as its value is not
      // counted. 0Dh x takes two bytes and 0Dh 0Dh y three.
      k += (k + 1 < bytes.size() && data[k + 1] == container::kAttributeByte) ? 2 : 1;
    } else if (data[k] == container::kRunByte) {
      k += 2;
    } else if (data[k] == open) {
      // A second opening replaces the first, so the error points at the latest one and a single
      // closing clears it.
      unclosed = k;
    } else if (data[k] == close) {
      unclosed.reset();
    }
  }
  if (!unclosed) return true;
  Error(*unclosed < located.columns.size() ? located.columns[*unclosed] : 1,
        "unclosed link: \\( without \\) on its line");
  return false;
}

}  // namespace book::detail
