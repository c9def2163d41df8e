#include <algorithm>
#include <cstdio>

#include "codepage/cp437.h"
#include "tools/book/source.h"
#include "tools/book/source_fields.h"

namespace book {
namespace container = viewer::container;

namespace {

std::string FieldValue(const FieldRule& rule, const container::ChapterEntry& e) {
  return FieldText(rule, e);
}

void AppendHexByte(std::string& out, std::uint8_t b) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", b);
  out += text;
}

// One stored line in markup: every byte has one spelling that parses back to it.
std::string Markup(const std::string& line, const container::ChapterEntry& e, bool tag) {
  std::string out;
  bool inLink = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(line[i]);
    const bool last = i + 1 == line.size();
    // The glyph itself marks a tag line in the source, so this byte is never written as an escape.
    if (tag && i == 0) {
      out += "\xe2\x89\xa1";  // the tag's "≡"
    } else if (b == (e.linkOpen & 0xFF)) {
      out += "\\(";
      inLink = true;
    } else if (b == (e.linkClose & 0xFF)) {
      out += "\\)";
      inLink = false;
    } else if (b == container::kAttributeByte && i + 2 < line.size() && line[i + 1] == '\x0D' &&
               line[i + 2] == '\x0D') {
      out += "\\a{0D}";  // 0Dh 0Dh 0Dh: attribute 0Dh
      i += 2;
    } else if (b == container::kAttributeByte && !last && line[i + 1] == '\x0D') {
      out += "\\x{0D 0D}";  // 0Dh 0Dh y: attribute 00h, y swallowed; y follows on its own
      ++i;
    } else if (b == container::kAttributeByte && !last) {
      out += "\\a{";
      AppendHexByte(out, static_cast<std::uint8_t>(line[++i]));
      out += "}";
    } else if (b == container::kRunByte && i + 2 < line.size()) {  // a whole run; else raw bytes
      // Takes only the count; the next pass writes the repeated character. FFh 05h 2Dh becomes
      // \r{5}-.
      out += "\\r{" + std::to_string(static_cast<std::uint8_t>(line[++i])) + "}";
    } else if (b == container::kTagByte && inLink) {
      out += "\\|";
    } else if (b == container::kTab) {
      out += "\\t";
    } else if (b == '\\') {
      out += "\\\\";
    } else if (b == 0 || b == container::kAttributeByte || b == container::kRunByte || b == 0x0A) {
      // An attribute or run byte gets here only when too few bytes follow it to form a whole
      // escape.
      out += "\\x{";
      AppendHexByte(out, b);
      out += "}";
    } else {
      cp437::AppendUtf8(out, cp437::ToUnicode(b));
    }
  }
  return out;
}

std::string Utf8Name(const container::Name& name) {
  return cp437::ToUtf8(container::TrimmedName(name));
}

}  // namespace

std::string FormatSource(const Book& book) {
  std::string out = "# marqelot-book source\n";
  if (book.chapters.empty()) return out;
  const container::ChapterEntry& defaults = book.chapters.front().entry;
  out += "\n@book\n";
  for (const FieldRule& rule : EntryFields())
    out += std::string(rule.key) + ": " + FieldValue(rule, defaults) + "\n";
  // A book without Sommaire builds only when its source says so.
  const container::Name contents = container::PadName(container::kContentsChapterName);
  if (std::none_of(book.chapters.begin(), book.chapters.end(),
                   [&](const Chapter& c) { return c.entry.name == contents; }))
    out += "contents: none\n";
  for (const Chapter& chapter : book.chapters) {
    const container::ChapterEntry& e = chapter.entry;
    out += "\n@chapter " + Utf8Name(e.name) + "\n";
    out += std::string("type: ") + static_cast<char>(e.type) + "\n";
    for (const FieldRule& rule : EntryFields()) {
      const std::string value = FieldValue(rule, e);
      if (value != FieldValue(rule, defaults)) out += std::string(rule.key) + ": " + value + "\n";
    }
    if (!chapter.sharesBodyOf.empty())
      out += "shares: " + cp437::ToUtf8(chapter.sharesBodyOf) + "\n";
    for (const std::string& line : chapter.lines) {
      const bool tag =
          line.size() >= 4 && static_cast<std::uint8_t>(line[0]) == container::kTagByte;
      out += tag ? "" : "|";
      out += Markup(line, e, tag) + "\n";
    }
  }
  return out;
}

}  // namespace book
