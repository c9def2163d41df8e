// Reading a book source line by line: sections (@book, @chapter), their fields, and the
// stored lines handed to the markup (source_markup.cpp).
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "codepage/cp437.h"
#include "tools/book/characters.h"
#include "tools/book/source_parser.h"

namespace book {

std::string Diagnostic::ToString() const {
  // A message about the book as a whole names only the file.
  const std::string place =
      line == 0 ? file : file + ":" + std::to_string(line) + ":" + std::to_string(column);
  return place + ": " + (error ? "error: " : "warning: ") + message;
}

bool ParseResult::Ok() const {
  return std::none_of(diagnostics.begin(), diagnostics.end(),
                      [](const Diagnostic& d) { return d.error; });
}

namespace detail {

int FirstBadColumn(std::string_view line) {
  int column = 1;
  while (!line.empty()) {
    const cp437::Utf8Decoded d = cp437::DecodeUtf8(line);
    if (!d.valid) return column;
    ++column;
    line.remove_prefix(static_cast<std::size_t>(d.length));
  }
  return 0;
}

Chars Decode(std::string_view line) {
  Chars chars;
  while (!line.empty()) {
    const cp437::Utf8Decoded d = cp437::DecodeUtf8(line);
    if (!d.valid) break;  // checked before: not reached
    chars.text.push_back(d.codePoint);
    line.remove_prefix(static_cast<std::size_t>(d.length));
  }
  return chars;
}

// Reads a whole word as decimal, or as hexadecimal after 0x: "31" and "0x1F" both give 31.
// from_chars stops at the first character that is no digit, so the comparison of `end` refuses
// trailing characters, and `ec` refuses a missing digit or a value beyond 32 bits. A bare "0x" is
// too short for the prefix test, reads as 0 followed by an x, and is refused.
std::optional<std::uint32_t> Number(std::string_view word) {
  int base = 10;
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    word.remove_prefix(2);
    base = 16;
  }
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

namespace {

bool IsBlank(char32_t c) {
  return c == U' ' || c == U'\t';
}

// The known field closest to an unknown one, when it is close enough to be a slip.
std::string Suggestion(const std::string& key) {
  std::vector<std::string_view> keys;
  for (const OtherField& field : OtherFields()) keys.push_back(field.key);
  for (const FieldRule& rule : EntryFields()) keys.push_back(rule.key);
  std::string_view best;
  std::size_t distance = 3;
  for (std::string_view k : keys) {
    const std::size_t d = EditDistance(key, k);
    if (d < distance) {
      distance = d;
      best = k;
    }
  }
  return best.empty() ? "" : "; did you mean \"" + std::string(best) + "\"?";
}

std::string Ascii(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) out += static_cast<char>(c < 0x80 ? c : '?');
  return out;
}

}  // namespace

Parser::Parser(ParseResult& result) : result_(result), defaults_(container::SourceDefaults()) {}

void Parser::Error(int column, std::string message) {
  ErrorAt(file_, line_, column, std::move(message));
}
void Parser::ErrorAt(const std::string& file, int line, int column, std::string message) {
  result_.diagnostics.push_back({file, line, column, std::move(message), true});
  anyError_ = true;
  if (chapter_) pending_.back().failed = true;
}
void Parser::Warn(int column, std::string message) {
  WarnAt(file_, line_, column, std::move(message));
}
void Parser::WarnAt(const std::string& file, int line, int column, std::string message) {
  result_.diagnostics.push_back({file, line, column, std::move(message), false});
}

void Parser::Expect(const std::vector<SourceFile>& files) {
  constexpr std::string_view kStart = "@chapter";
  std::size_t chapters = 0;
  for (const SourceFile& file : files) {
    const std::string_view text = file.text;
    if (text.starts_with(kStart)) ++chapters;
    for (std::size_t at = text.find("\n@chapter"); at != std::string_view::npos;
         at = text.find("\n@chapter", at + 1))
      ++chapters;
  }
  result_.book.chapters.reserve(chapters);
  pending_.reserve(chapters);
}

void Parser::ParseFile(const SourceFile& file) {
  file_ = file.name;
  if (firstFile_.empty()) firstFile_ = file.name;
  files_.push_back(file.name);
  line_ = 0;
  conversionTold_ = false;
  std::string_view text = file.text;
  // Editors that mark UTF-8 files put a byte-order mark first: it is no part of the text.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  while (!text.empty()) {
    ++line_;
    const std::size_t eol = text.find('\n');
    std::string_view raw = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (FirstBadColumn(raw) != 0) {
      NotUtf8(file.text, raw, static_cast<std::size_t>(raw.data() - file.text.data()));
      continue;
    }
    Line(raw);
  }
  CloseChapter();
  fieldsSet_.clear();
}

namespace {

// A file name as a shell word: quoted unless it is made of characters a shell leaves alone.
std::string ShellWord(std::string_view name) {
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '/' || c == '_' || c == '-' || c == '+';
  });
  if (plain) return std::string(name);
  std::string word = "'";
  for (char c : name) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// Where the converted copy of `name` goes: "livre.book" gives "livre.utf8.book".
std::string ConvertedName(std::string_view name) {
  constexpr std::string_view kSuffix = ".book";
  if (name.ends_with(kSuffix) && name.size() > kSuffix.size())
    return std::string(name.substr(0, name.size() - kSuffix.size())) + ".utf8.book";
  return std::string(name) + ".utf8";
}

}  // namespace

void Parser::NotUtf8(std::string_view file, std::string_view raw, std::size_t lineStart) {
  // The first byte that is not UTF-8, by its column and its place in the file.
  int column = 1;
  std::size_t at = 0;
  while (at < raw.size()) {
    const cp437::Utf8Decoded d = cp437::DecodeUtf8(raw.substr(at));
    if (!d.valid) break;
    ++column;
    at += static_cast<std::size_t>(d.length);
  }
  std::string bytes;
  for (std::size_t k = at; k < raw.size() && k < at + 4; ++k) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<std::uint8_t>(raw[k]));
    if (!bytes.empty()) bytes += ' ';
    bytes += hex;
  }
  std::string message = "not UTF-8: byte offset " + std::to_string(lineStart + at) +
                        " of the file holds " + bytes + (raw.size() - at > 4 ? " ..." : "");
  if (!conversionTold_) {
    // Bytes 80h to 9Fh are control codes in Latin-1, which no text holds, and accented
    // letters in code page 437 (82h is "é"): a DOS editor's text has them.
    bool dos = false;
    for (std::string_view rest = file; !rest.empty() && !dos;) {
      const cp437::Utf8Decoded d = cp437::DecodeUtf8(rest);
      const auto b = static_cast<std::uint8_t>(rest[0]);
      dos = !d.valid && b >= 0x80 && b <= 0x9F;
      rest.remove_prefix(d.valid ? static_cast<std::size_t>(d.length) : 1);
    }
    const char* from = dos ? "CP437" : "LATIN1";
    message += std::string("; the source must be UTF-8. If it is ") +
               (dos ? "code page 437 (DOS) text" : "Latin-1 text") +
               ", this converts it: iconv -f " + from + " -t UTF-8 -o " +
               ShellWord(ConvertedName(file_)) + " " + ShellWord(file_) + " (-f " +
               (dos ? "LATIN1 for Latin-1" : "CP437 for DOS text") + ")";
    conversionTold_ = true;
  }
  Error(column, message);
}

void Parser::Line(std::string_view raw) {
  // A stored line is marked up from its UTF-8 as it stands and a comment is skipped, neither
  // decoded whole: a line however long keeps no more of itself than the line limit. "=" is
  // the ASCII spelling of the tag line's "≡".
  const bool text = raw.starts_with('|');
  if (text || raw.starts_with("≡") || raw.starts_with('=')) {
    if (!chapter_) {
      Error(1, "a stored line outside a chapter: start one with @chapter NAME");
      return;
    }
    Stored(raw, !text);
    return;
  }
  if (raw.starts_with('#')) return;
  const Chars chars = Decode(raw);
  const std::u32string& s = chars.text;
  if (s.empty() || std::all_of(s.begin(), s.end(), IsBlank)) return;
  if (IsBlank(s[0])) {
    const std::size_t first = s.find_first_not_of(U" \t");
    Error(1, std::string("a source line starts in its first column: remove the ") +
                 (s[0] == U'\t' ? "tab" : "blank") + " before \"" +
                 Visible(std::u32string_view(s).substr(first, 12)) + "\"");
    return;
  }
  if (s.substr(0, s.find_last_not_of(U" \t") + 1) == U"@book") {
    StartBook();
  } else if (s == U"@chapter" || s.rfind(U"@chapter ", 0) == 0) {
    StartChapter(chars, 10);
  } else if (s[0] == U'@') {
    Error(1, "unknown section \"" + Visible(s.substr(0, s.find(U' '))) +
                 "\": a section is @book or @chapter NAME");
  } else if (s.find(U':') != std::u32string::npos) {
    if (!chapter_ && !inBook_) {
      Error(1, "a field outside @book and @chapter");
      return;
    }
    Field(chars);
  } else {
    Error(1,
          "not a line of a book source: expected @book, @chapter NAME, a field "
          "\"key: value\", a text line \"|...\" or a tag line \"≡...\" (or \"=...\")");
  }
}

void Parser::StartBook() {
  CloseChapter();
  inBook_ = true;
  fieldsSet_.clear();
}

void Parser::CloseChapter() {
  if (chapter_) {
    // The lines grew by doubling; a book of many chapters keeps them all until it is written.
    chapter_->lines.shrink_to_fit();
    fieldsSet_.clear();
  }
  chapter_ = nullptr;
}

std::optional<std::string> Parser::NameBytes(const std::u32string& text, int firstColumn) {
  std::string bytes;
  bool ok = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int column = firstColumn + static_cast<int>(i);
    const auto b = cp437::FromUnicode(text[i]);
    if (!b) {
      Error(column, NotInCodePage(text[i], true));
      ok = false;
    } else if (*b < 0x20) {
      Error(column, "a name cannot hold " + CharacterName(text[i]));
      ok = false;
    } else {
      bytes.push_back(static_cast<char>(*b));
    }
  }
  if (!ok) return std::nullopt;
  return bytes;
}

void Parser::StartChapter(const Chars& chars, int nameColumn) {
  CloseChapter();
  inBook_ = false;
  Pending pending;
  pending.file = static_cast<std::uint32_t>(files_.size() - 1);
  pending.line = line_;
  pending.firstLine = static_cast<std::uint32_t>(lineNumbers_.size());
  pending_.push_back(pending);
  // Opened before its name is checked, so that a refused name does not turn every line of
  // the chapter into an error of its own.
  chapter_ = &result_.book.chapters.emplace_back();
  chapter_->entry = defaults_;
  std::u32string name = chars.text.size() >= static_cast<std::size_t>(nameColumn)
                            ? chars.text.substr(static_cast<std::size_t>(nameColumn) - 1)
                            : std::u32string();
  while (!name.empty() && name.back() == U' ') name.pop_back();
  const std::optional<std::string> bytes = NameBytes(name, nameColumn);
  if (!bytes) {
    nameRefused_ = true;
    return;
  }
  if (bytes->empty()) {
    Error(nameColumn, "a chapter needs a name");
  } else if (bytes->size() > container::kNameSize) {
    Error(nameColumn, "name longer than 20 bytes (" + std::to_string(bytes->size()) + ")");
    nameRefused_ = true;
  } else if (!names_.insert(container::PadName(*bytes)).second) {
    Error(nameColumn, "chapter name repeated: " + cp437::ToUtf8(*bytes));
  }
  chapter_->entry.name = container::PadName(*bytes);
}

// False (with a warning) when the section already set this field; the later value counts.
bool Parser::NoteFieldSet(const std::string& key) {
  const auto [at, inserted] = fieldsSet_.emplace(key, line_);
  if (inserted) return true;
  Warn(1, key + " set twice in this " + (chapter_ ? "chapter" : "@book block") +
              " (first on line " + std::to_string(at->second) + "): the later value counts");
  at->second = line_;
  return false;
}

void Parser::Field(const Chars& chars) {
  const std::size_t colon = chars.text.find(U':');
  std::u32string keyText = chars.text.substr(0, colon);
  while (!keyText.empty() && IsBlank(keyText.back())) keyText.pop_back();
  const std::string key = Ascii(keyText);
  const std::u32string rest = chars.text.substr(colon + 1);
  const int valueColumn = static_cast<int>(colon) + 2;
  const auto& fields = EntryFields();
  const auto rule =
      std::find_if(fields.begin(), fields.end(), [&](const FieldRule& f) { return f.key == key; });
  if (key != "type" && key != "shares" && key != "contents" && rule == fields.end()) {
    Error(1, "unknown field \"" + Visible(keyText) + "\"" + Suggestion(key));
    return;
  }
  NoteFieldSet(key);
  if (key == "type") {
    TypeField(rest, valueColumn);
  } else if (key == "contents") {
    ContentsField(rest, valueColumn);
  } else if (key == "shares") {
    SharesField(rest, valueColumn);
  } else {
    NumberField(*rule, rest, valueColumn);
  }
}

void Parser::TypeField(const std::u32string& value, int valueColumn) {
  std::u32string t = value;
  t.erase(std::remove_if(t.begin(), t.end(), IsBlank), t.end());
  if (t != U"T" && t != U"N" && t != U"E") {
    Error(valueColumn, "type must be T (text), N (note) or E (script)");
    return;
  }
  container::ChapterEntry& entry = chapter_ ? chapter_->entry : defaults_;
  entry.type = static_cast<std::uint8_t>(t[0]);
}

void Parser::ContentsField(const std::u32string& value, int valueColumn) {
  if (chapter_) {
    Error(1, "contents belongs to @book: it says the book as a whole has no Sommaire");
    return;
  }
  std::u32string v = value;
  v.erase(std::remove_if(v.begin(), v.end(), IsBlank), v.end());
  if (v != U"none") {
    Error(valueColumn,
          "contents takes one value, none: a book without a chapter Sommaire says so with "
          "\"contents: none\"");
    return;
  }
  noContents_ = true;
  noContentsFile_ = file_;
  noContentsLine_ = line_;
}

void Parser::SharesField(const std::u32string& value, int valueColumn) {
  if (!chapter_) {
    Error(1, "shares belongs to a chapter, not to @book");
    return;
  }
  // The name as after @chapter: past the one blank that follows the colon, so that a name
  // that starts with a blank can be shared too.
  const bool blank = !value.empty() && value[0] == U' ';
  std::u32string name = value.substr(blank ? 1 : 0);
  const std::optional<std::string> bytes = NameBytes(name, valueColumn + (blank ? 1 : 0));
  if (!bytes) return;
  std::string trimmed = *bytes;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  chapter_->sharesBodyOf = trimmed;
  pending_.back().sharesLine = line_;
  pending_.back().sharesColumn = valueColumn + (blank ? 1 : 0);
}

void Parser::NumberField(const FieldRule& rule, const std::u32string& value, int valueColumn) {
  struct Word {
    std::u32string text;
    int column;
  };
  std::vector<Word> words;
  for (std::size_t i = 0; i < value.size();) {
    if (IsBlank(value[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < value.size() && !IsBlank(value[end])) ++end;
    words.push_back({value.substr(i, end - i), valueColumn + static_cast<int>(i)});
    i = end;
  }
  const std::string key(rule.key);
  if (words.size() != rule.parts.size()) {
    Error(valueColumn, key + " takes " + std::to_string(rule.parts.size()) +
                           " number(s): " + std::string(rule.meaning));
    return;
  }
  container::ChapterEntry& entry = chapter_ ? chapter_->entry : defaults_;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const container::EntryFieldInfo& info = rule.parts[i].Info();
    const auto n = Number(Ascii(words[i].text));
    if (!n || *n < info.lowest || *n > info.highest) {
      Error(words[i].column, key + ": \"" + Visible(words[i].text) + "\" is not a number from " +
                                 std::to_string(info.lowest) + " to " +
                                 std::to_string(info.highest));
      return;
    }
    container::SetNumber(entry, info.field, *n);
  }
}

void Parser::Finish() {
  if (result_.book.chapters.empty() && !anyError_) {
    ErrorAt(firstFile_, 0, 0,
            "no chapter in the source: a book needs at least one \"@chapter NAME\"");
  }
  CheckReferences();
}

}  // namespace detail

ParseResult ParseSource(const std::vector<SourceFile>& files) {
  ParseResult result;
  detail::Parser parser(result);
  parser.Expect(files);
  for (const SourceFile& file : files) parser.ParseFile(file);
  parser.Finish();
  return result;
}

ParseResult ParseSource(std::vector<SourceFile>&& files) {
  ParseResult result;
  detail::Parser parser(result);
  parser.Expect(files);
  for (SourceFile& file : files) {
    parser.ParseFile(file);
    std::string().swap(file.text);  // an assignment could keep the buffer
  }
  parser.Finish();
  return result;
}

}  // namespace book
