#include "tools/book/markdown_layout.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "codepage/cp437.h"
#include "format/container.h"
#include "tools/book/characters.h"

namespace book::markdown {

std::string HexByte(std::uint8_t b) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

Cell Cell::Character(std::string_view markup, std::uint8_t attribute) {
  Cell c;
  c.attribute = attribute;
  c.size = static_cast<std::uint8_t>(std::min(markup.size(), c.bytes.size()));
  std::copy_n(markup.begin(), c.size, c.bytes.begin());
  return c;
}

Cell Cell::Mark(Kind kind, std::uint8_t attribute, std::uint32_t target) {
  Cell c = Character(kind == Kind::kBlank ? " " : "", attribute);
  c.kind = kind;
  c.target = target;
  return c;
}

std::string Bytes(const std::vector<Cell>& cells) {
  std::string out;
  for (const Cell& c : cells) {
    if (c.Is(Cell::Kind::kBlank)) {
      out += ' ';
      continue;
    }
    if (!c.Is(Cell::Kind::kCharacter)) continue;
    if (c.Markup() == "\\\\") {
      out += '\\';
      continue;
    }
    const cp437::Utf8Decoded d = cp437::DecodeUtf8(c.Markup());
    // A name holds no byte below 20h, though code page 437 draws glyphs there ("•" is 07h).
    if (const auto b = cp437::FromUnicode(d.codePoint); b && *b >= 0x20)
      out += static_cast<char>(*b);
  }
  return out;
}

std::size_t CellsOf(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<std::uint8_t>(c) & 0xC0) != 0x80;
  }));
}

void Spelling::Append(std::string_view utf8, std::uint8_t attribute, int line, bool inLink,
                      std::vector<Cell>& out) {
  while (!utf8.empty()) {
    const cp437::Utf8Decoded d = cp437::DecodeUtf8(utf8);
    const char32_t c = d.valid ? d.codePoint : U'\uFFFD';
    utf8.remove_prefix(d.valid ? static_cast<std::size_t>(d.length) : 1);
    AppendCharacter(c, attribute, line, inLink, out);
  }
}

void Spelling::AppendCharacter(char32_t c, std::uint8_t attribute, int line, bool inLink,
                               std::vector<Cell>& out) {
  if (c == U'\t') {
    for (int i = 0; i < 4; ++i) out.push_back(Cell::Mark(Cell::Kind::kBlank, attribute));
    return;
  }
  if (c < 0x20 || c == 0x7F) return;
  if (c == U' ') {
    out.push_back(Cell::Mark(Cell::Kind::kBlank, attribute));
    return;
  }
  if (c == U'\\') {
    out.push_back(Cell::Character("\\\\", attribute));
    return;
  }
  // Bytes with a meaning in a line, written as the character they stand for.
  if (c == U'\u25C4' || c == U'\u25BA' || (inLink && c == U'\u2261') || c == U'\u00A0') {
    const char* plain = c == U'\u25C4' ? "<" : c == U'\u25BA' ? ">" : c == U'\u2261' ? "=" : " ";
    out.push_back(c == U'\u00A0' ? Cell::Mark(Cell::Kind::kBlank, attribute)
                                 : Cell::Character(plain, attribute));
    return;
  }
  const std::optional<std::uint8_t> b = cp437::FromUnicode(c);
  // Bytes below 20h are glyphs too (18h is "↑"), but for those that mean something in a
  // stored line: 0Ah and 0Dh, the tab and the default link characters.
  if (b && *b != 0x00 && *b != 0x09 && *b != 0x0A && *b != 0x0D && *b != 0x10 && *b != 0x11 &&
      *b != 0xFF) {
    std::string one;
    cp437::AppendUtf8(one, c);
    out.push_back(Cell::Character(one, attribute));
    return;
  }
  const std::string_view standIn = StandIn(c);
  if (told_.insert(c).second) {
    std::string message = "character not in code page 437: " + CharacterName(c) + ", written as '";
    message += standIn.empty() ? std::string_view("?") : standIn;
    message += "' (here and wherever it comes again)";
    warnings_.push_back({line, std::move(message)});
  }
  for (char s : standIn.empty() ? std::string_view("?") : standIn)
    out.push_back(s == ' ' ? Cell::Mark(Cell::Kind::kBlank, attribute)
                           : Cell::Character(std::string_view(&s, 1), attribute));
}

namespace {

// The bytes a stored line may hold.
constexpr std::size_t kLineBytes = viewer::container::kMaxLineBytes;

// The bytes a word stores after text in colour `attribute`: a byte a cell, two for each change
// of colour, and for a link its two markers, its "\\|" and its target (whose backslashes the
// markup doubles), after a change back to the text's colour.
std::size_t StoredBytes(const Word& w, std::uint8_t attribute) {
  if (w.linkTarget.empty()) {
    std::size_t bytes = 0;
    for (const Cell& c : w.cells) {
      bytes += c.attribute != attribute ? 3 : 1;
      attribute = c.attribute;
    }
    return bytes;
  }
  std::size_t target = 0;
  for (std::size_t i = 0; i < w.linkTarget.size(); ++i, ++target)
    if (w.linkTarget[i] == '\\') ++i;
  return (attribute != kText ? 2 : 0) + w.cells.size() + 3 + target;
}

}  // namespace

std::vector<std::string> Wrapper::Lines(const std::vector<Word>& words) {
  Start(first_);
  for (const Word& w : words) {
    if (w.lineBreak) {
      End();
      Start(rest_);
      continue;
    }
    const bool blank = w.space && used_ > indent_;
    const bool fits = used_ + (blank ? 1 : 0) + w.Width() <= Width() &&
                      stored_ + (blank ? 1 : 0) + StoredBytes(w, attribute_) <= kLineBytes;
    if (used_ > indent_ && !fits) {
      End();
      Start(rest_);
    } else if (blank) {
      line_ += ' ';
      ++used_;
      ++stored_;
    }
    Put(w);
  }
  End();
  return std::move(lines_);
}

std::size_t Wrapper::Width() const {
  return std::max(width_, indent_ + kLeastText);
}

void Wrapper::Start(const std::string& prefix) {
  line_ = prefix;
  used_ = indent_ = stored_ = CellsOf(prefix);
  attribute_ = kText;
}

void Wrapper::End() {
  if (used_ > indent_ || !first_.empty() || lines_.empty()) lines_.push_back(line_);
}

void Wrapper::Put(const Word& w) {
  if (!w.linkTarget.empty()) {
    // A link's text is drawn in the link's own colour: no change is written inside it. Its
    // markers take the colour in effect, which is the text's again. A text longer than the
    // line is cut; the link then names its target apart.
    const std::size_t bytes = StoredBytes(w, attribute_);
    if (attribute_ != kText) {
      line_ += "\\a{" + HexByte(kText) + "}";
      attribute_ = kText;
    }
    const std::size_t room = Width() - std::min(Width(), used_ + 2);
    std::string text;
    for (std::size_t i = 0; i < w.cells.size() && i < room; ++i) text += w.cells[i].Markup();
    const bool hidden = text != w.linkTarget;
    line_ += "\\(" + text + (hidden ? "\\|" + w.linkTarget : "") + "\\)";
    const std::size_t shown = std::min(w.cells.size(), room);
    used_ += shown + 2;
    stored_ += bytes - (w.cells.size() - shown);
    return;
  }
  // A word longer than a line goes on over the next ones.
  for (const Cell& c : w.cells) {
    const std::size_t cost = 1 + (c.attribute != attribute_ ? 2 : 0);
    if (used_ > indent_ && (used_ + 1 > Width() || stored_ + cost > kLineBytes)) {
      End();
      Start(rest_);
    }
    if (c.attribute != attribute_) {
      line_ += "\\a{" + HexByte(c.attribute) + "}";
      attribute_ = c.attribute;
      stored_ += 2;
    }
    line_ += c.Markup();
    ++used_;
    ++stored_;
  }
}

}  // namespace book::markdown
