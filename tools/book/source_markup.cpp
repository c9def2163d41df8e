// The markup of text and tag lines: characters and escapes into the bytes the viewer reads,
// and the checks of one stored line.
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "codepage/cp437.h"
#include "tools/book/characters.h"
#include "tools/book/source_parser.h"

namespace book::detail {

namespace {

void Emit(Located& out, std::uint8_t b, std::size_t at) {
  ++out.size;
  // Past the limit only the count goes on: the first byte too many places the error.
  if (out.bytes.size() > container::kMaxLineBytes) return;
  out.bytes.push_back(static_cast<char>(b));
  out.columns.push_back(static_cast<int>(at) + 1);
}

// A whole word in hexadecimal, without a prefix.
std::optional<std::uint32_t> Hex(std::string_view word) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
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

char32_t CodePoints::Next() {
  const cp437::Utf8Decoded d = cp437::DecodeUtf8(text_.substr(at_));
  at_ += static_cast<std::size_t>(std::max(d.length, 1));
  ++index_;
  return d.codePoint;
}

std::optional<std::string_view> CodePoints::TakeBraced() {
  if (AtEnd() || text_[at_] != '{') return std::nullopt;
  // No byte of a longer UTF-8 sequence is an ASCII one: the braces are found as bytes.
  const std::size_t close = text_.find('}', at_);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view inner = text_.substr(at_ + 1, close - at_ - 1);
  index_ += 2 + static_cast<std::size_t>(std::count_if(inner.begin(), inner.end(), [](char c) {
              return (static_cast<std::uint8_t>(c) & 0xC0) != 0x80;
            }));
  at_ = close + 1;
  return inner;
}

bool Parser::Markup(std::string_view line, bool tag) {
  // A text line's content follows the "|"; a tag line is stored from its "≡" (or "=") on.
  CodePoints s(line);
  s.Next();
  Located& out = markup_;
  out.bytes.clear();
  out.columns.clear();
  out.size = 0;
  if (tag) Emit(out, container::kTagByte, 0);
  bool ok = true;
  while (!s.AtEnd()) {
    const std::size_t at = s.Index();
    const char32_t c = s.Next();
    if (c != U'\\') {
      // Every character that cannot be stored is reported, not only the first.
      ok = PlainCharacter(c, at, tag, out) && ok;
    } else if (!Escape(s, at, out)) {
      return false;
    }
  }
  return ok;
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
  const std::string_view meaning =
      c == U'\t' || (tag && *b != container::kRunByte) ? "" : MarkupMeaning(*b, chapter_->entry);
  if (!meaning.empty()) {
    const std::string_view standIn = StandIn(c);
    Error(column, CharacterName(c) + " is byte " + HexByte(*b) + ", " + std::string(meaning) +
                      (standIn.empty() ? "" : "; or write '" + std::string(standIn) + "' instead"));
    return false;
  }
  Emit(out, *b, at);
  return true;
}

bool Parser::Escape(CodePoints& s, std::size_t at, Located& out) {
  const container::ChapterEntry& entry = chapter_->entry;
  const int column = static_cast<int>(at) + 1;
  if (s.AtEnd()) {
    Error(column, "a lone \\ at the end of the line: write \\\\");
    return false;
  }
  const char32_t e = s.Next();
  switch (e) {
    case U'\\':
      Emit(out, '\\', at);
      return true;
    case U't':
      Emit(out, container::kTab, at);
      return true;
    case U'(':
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
      // The text between braces after the letter: a character that is not ASCII in it is no
      // digit and no blank, whatever its bytes.
      const std::optional<std::string_view> inner = s.TakeBraced();
      if (!inner) {
        const char letter = static_cast<char>(e);
        Error(column,
              std::string("\\") + letter + " needs its value in braces, as \\" + letter + "{..}");
        return false;
      }
      return BracedEscape(e, *inner, at, s.AtEnd(), out);
    }
    default:
      Error(column, "unknown escape: use " + EscapeForms());
      return false;
  }
}

bool Parser::BracedEscape(char32_t letter, std::string_view inner, std::size_t at, bool atLineEnd,
                          Located& out) {
  const int column = static_cast<int>(at) + 1;
  if (letter == U'a') {
    const auto n = Hex(inner);
    if (!n || *n > 255 || inner.empty()) {
      Error(column, "\\a{..} takes one attribute in hexadecimal, 00 to FF");
      return false;
    }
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
    Emit(out, container::kRunByte, at);
    Emit(out, static_cast<std::uint8_t>(*n), at);
    return true;
  }
  bool any = false;
  for (std::size_t k = 0; k < inner.size();) {
    if (inner[k] == ' ') {
      ++k;
      continue;
    }
    const std::size_t end = std::min(inner.find(' ', k), inner.size());
    const auto n = Hex(inner.substr(k, end - k));
    if (!n || *n > 255) {
      Error(column, "\\x{..} takes bytes in hexadecimal, 00 to FF");
      return false;
    }
    Emit(out, static_cast<std::uint8_t>(*n), at);
    any = true;
    k = end;
  }
  if (!any) {
    Error(column, "\\x{} holds no byte");
    return false;
  }
  return true;
}

void Parser::Stored(std::string_view line, bool tag) {
  if (!Markup(line, tag) || !CheckStoredLine(markup_, tag)) return;
  // A copy of the bytes, not the buffer itself: it holds only what the line needs.
  chapter_->lines.push_back(markup_.bytes);
  const auto stored = static_cast<std::uint32_t>(lineNumbers_.size());
  lineNumbers_.push_back(line_);
  if (tag) return;
  // Of the columns, only those of the bytes that open links are wanted later.
  const auto open = static_cast<std::uint8_t>(chapter_->entry.linkOpen);
  for (std::size_t k = 0; k < markup_.bytes.size(); ++k)
    if (static_cast<std::uint8_t>(markup_.bytes[k]) == open)
      linkColumns_.push_back({stored, static_cast<std::uint8_t>(k), markup_.columns[k]});
}

bool Parser::CheckStoredLine(const Located& located, bool tag) {
  const std::string& bytes = located.bytes;
  const auto column = [&](std::size_t k) {
    return k < located.columns.size() ? located.columns[k] : 1;
  };
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::span<const std::uint8_t> span(data, bytes.size());
  if (located.size > container::kMaxLineBytes) {
    Error(column(container::kMaxLineBytes),
          "line of " + std::to_string(located.size) + " bytes: at most 219 fit");
    return false;
  }
  const std::string_view fault = container::LineFault(span);
  if (!fault.empty()) {
    std::size_t k = 0;
    while (k < bytes.size() && !(bytes[k] == 0 && !(k > 0 && bytes[k - 1] == 0x0D))) ++k;
    Error(column(std::min(k, bytes.size() - 1)), std::string(fault));
    return false;
  }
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
  const container::ChapterEntry& entry = chapter_->entry;
  const auto open = static_cast<std::uint8_t>(entry.linkOpen);
  const auto close = static_cast<std::uint8_t>(entry.linkClose);
  if (open == close) return true;
  std::optional<std::size_t> unclosed;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    if (data[k] == container::kAttributeByte) {
      k += (k + 1 < bytes.size() && data[k + 1] == container::kAttributeByte) ? 2 : 1;
    } else if (data[k] == container::kRunByte) {
      k += 2;
    } else if (data[k] == open) {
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
