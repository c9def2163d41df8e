/*
 * Turns the text of book source files into a Book and a list of diagnostics. One parser reads the
 * files in order and sends each line, by how it starts, to a new chapter, a stored line or a
 * field. The open chapter waits in chapter_ until the next @book or @chapter line, or the end of
 * its file, moves it to done_. Values under @book change defaults_, which outlive the file and are
 * copied into each chapter as it starts. References between chapters are checked after the last
 * file, once all names are known.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <set>

#include "platform/core/cp437.h"
#include "tools/book/source.h"
#include "tools/book/source_fields.h"

namespace book {
namespace container = viewer::container;
namespace cp437 = platform::cp437;

// Gives, for example, "book.txt:12:3: error: " and then the message.
std::string Diagnostic::ToString() const {
  return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
         (error ? "error: " : "warning: ") + message;
}

// Warnings leave the result ok, and so does an empty list.
bool ParseResult::ok() const {
  return std::none_of(diagnostics.begin(), diagnostics.end(),
                      [](const Diagnostic& d) { return d.error; });
}

namespace {

// A source line decoded into code points, each with its 1-based column.
struct Chars {
  std::u32string text;
  bool valid = true;
  // Set only when `valid` is false; `text` then holds what came before the bad sequence.
  int badColumn = 0;
};

// Columns count code points and not bytes: after "é", which takes two bytes, a bad byte is at
// column 2.
Chars Decode(std::string_view line) {
  Chars chars;
  while (!line.empty()) {
    const cp437::Utf8Decoded d = cp437::DecodeUtf8(line);
    if (!d.valid) {
      chars.valid = false;
      chars.badColumn = static_cast<int>(chars.text.size()) + 1;
      return chars;
    }
    chars.text.push_back(d.code_point);
    line.remove_prefix(static_cast<std::size_t>(d.length));
  }
  return chars;
}

// Both members have the same length. \a{1F} written at column 5 gives two bytes, each with column
// 5.
struct Located {
  std::string bytes;
  std::vector<int> columns;  // source column of each byte
};

// ParseFile is called once for each file, then Finish once, which moves the chapters out. The
// result is held by reference and has to outlive the parser.
class Parser {
 public:
  explicit Parser(ParseResult& result) : result_(result) { SetBuiltInDefaults(); }

  void ParseFile(const SourceFile& file);
  void Finish();

 private:
  // A chapter with the places it came from, so that the checks after the last file can still name
  // a file and a line.
  struct Pending {
    Chapter chapter;
    std::string file;
    int line = 0;
    // Runs parallel to chapter.lines, index for index.
    std::vector<int> lineNumbers;  // source line of each stored line
    bool hasType = false;
    int sharesLine = 0, sharesColumn = 0;  // where the shares field names its chapter
  };

  // Uses file_ and line_, so it fits only problems of the line being read.
  void Error(int column, std::string message) { Report(column, std::move(message), true); }
  // Takes the place as arguments, because file_ and line_ stand at the last line read by the time
  // the references are checked.
  void Warn(const std::string& file, int line, std::string message) {
    result_.diagnostics.push_back({file, line, 1, std::move(message), false});
  }
  void Report(int column, std::string message, bool error) {
    result_.diagnostics.push_back({file_, line_, column, std::move(message), error});
  }
  void SetBuiltInDefaults();
  void StartChapter(const Chars& chars, int nameColumn);
  void Field(const Chars& chars);
  std::optional<Located> Markup(const Chars& chars, std::size_t from);
  void Stored(const Chars& chars, bool tag);
  void CloseChapter();
  void CheckReferences();

  ParseResult& result_;
  std::string file_;
  int line_ = 0;
  // Copied when a chapter starts, so a later @book block changes only the chapters after it.
  container::ChapterEntry defaults_;
  // Empty outside a chapter; a stored line is refused then.
  std::optional<Pending> chapter_;
  bool inBook_ = false;
  std::vector<Pending> done_;
  // Padded names, entered as each chapter starts. They show repeats at once, while links are
  // looked up only at the end and may therefore point forward.
  std::set<container::Name> names_;
};

// Runs in the constructor, before any file is read, so that @book fields override these values.
void Parser::SetBuiltInDefaults() {
  container::ChapterEntry& d = defaults_;
  d.type = 'T';
  d.frameStyle = 1;
  d.frameTop = 2;
  d.frameLeft = 1;
  d.frameBottom = 24;
  d.frameRight = 80;
  d.upperAttribute = 0x1F;
  d.lowerAttribute = 0x1F;
  d.textAttribute = 0x1E;
  d.selectedLinkAttribute = 0x70;
  d.linkAttribute = 0x1B;
  d.linkOpen = 0x11;
  d.linkClose = 0x10;
  d.showLinkMarkers = 1;
  d.printAllowed = 1;
}

void Parser::ParseFile(const SourceFile& file) {
  file_ = file.name;
  line_ = 0;
  std::string_view text = file.text;
  // Editors that mark UTF-8 files put a byte-order mark first: it is no part of the text.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  // A last line without a line feed is still read, and a line feed at the very end adds no empty
  // line.
  while (!text.empty()) {
    ++line_;
    const std::size_t eol = text.find('\n');
    std::string_view raw = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    // Drops the CR of a CR LF ending, which would otherwise become part of a name, a value or a
    // stored line.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const Chars chars = Decode(raw);
    if (!chars.valid) {
      // Only this line is lost; reading goes on, so one run can report several problems.
      Error(chars.badColumn, "not UTF-8");
      continue;
    }
    const std::u32string& s = chars.text;
    // The test for an empty line comes first because the others, here and below, read s[0]. An
    // empty text line is not lost by this, as it is written "|".
    if (s.empty() || s[0] == U'#' ||
        std::all_of(s.begin(), s.end(), [](char32_t c) { return c == U' '; }))
      continue;
    // Tested before the search for a colon, so that text such as "|Note: see below" is not taken
    // for a field.
    if (s[0] == U'|' || s[0] == U'≡') {
      if (!chapter_) {
        Error(1, "a stored line outside a chapter: start one with @chapter NAME");
        continue;
      }
      Stored(chars, s[0] == U'≡');
    } else if (s == U"@book") {
      CloseChapter();
      inBook_ = true;
    } else if (s.rfind(U"@chapter ", 0) == 0) {
      CloseChapter();
      inBook_ = false;
      // "@chapter " has nine characters, so the name starts at column 10.
      StartChapter(chars, 10);
    } else if (s.find(U':') != std::u32string::npos && s[0] != U'@') {
      if (!chapter_ && !inBook_) {
        Error(1, "a field outside @book and @chapter");
        continue;
      }
      Field(chars);
    } else {
      Error(1,
            "not a line of a book source: expected @book, @chapter NAME, a field "
            "\"key: value\", a text line \"|...\" or a tag line \"≡...\"");
    }
  }
  // A chapter ends with its file; the next file cannot add lines to it.
  CloseChapter();
}

void Parser::StartChapter(const Chars& chars, int nameColumn) {
  // The column counts from 1 and the index from 0. Trailing blanks go, as they could not be told
  // from the padding.
  std::u32string name = chars.text.substr(static_cast<std::size_t>(nameColumn) - 1);
  while (!name.empty() && name.back() == U' ') name.pop_back();
  std::string bytes;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto b = cp437::FromUnicode(name[i]);
    if (!b || *b < 0x20) {
      // No chapter is opened after this error and the caller has closed the one before, so the
      // stored lines that follow are reported as outside a chapter.
      Error(nameColumn + static_cast<int>(i), "character not in code page 437 (or a control)");
      return;
    }
    bytes.push_back(static_cast<char>(*b));
  }
  Pending pending;
  pending.file = file_;
  pending.line = line_;
  // Takes the defaults as they stand now; the chapter's own fields then overwrite its copy.
  pending.chapter.entry = defaults_;
  // These name errors do not stop the chapter from being opened, so its lines are still read and
  // checked. A name enters names_ only when it is neither empty nor too long.
  if (bytes.empty()) {
    Error(nameColumn, "a chapter needs a name");
  } else if (bytes.size() > container::kNameSize) {
    Error(nameColumn, "name longer than 20 bytes (" + std::to_string(bytes.size()) + ")");
  } else if (!names_.insert(container::PadName(bytes)).second) {
    Error(nameColumn, "chapter name repeated: " + cp437::ToUtf8(bytes));
  }
  pending.chapter.entry.name = container::PadName(bytes);
  chapter_ = std::move(pending);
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

void Parser::Field(const Chars& chars) {
  const std::size_t colon = chars.text.find(U':');
  std::string key, value;
  // A character outside ASCII becomes '?', so such a key matches no rule and is reported as
  // unknown.
  for (char32_t c : chars.text.substr(0, colon)) key += static_cast<char>(c < 0x80 ? c : '?');
  while (!key.empty() && key.back() == ' ') key.pop_back();
  std::u32string rest = chars.text.substr(colon + 1);
  // The column of the first character after the colon: a colon at index 3 is column 4, and the
  // value starts at column 5.
  const int valueColumn = static_cast<int>(colon) + 2;
  // The same code serves both kinds of block; only the entry written to differs.
  container::ChapterEntry& entry = chapter_ ? chapter_->chapter.entry : defaults_;
  if (key == "type") {
    std::u32string t = rest;
    // Blanks are dropped wherever they stand, so the value has to be exactly one of the three
    // letters.
    t.erase(std::remove(t.begin(), t.end(), U' '), t.end());
    if (t != U"T" && t != U"N" && t != U"E") {
      Error(valueColumn, "type must be T (text), N (note) or E (script)");
      return;
    }
    entry.type = static_cast<std::uint8_t>(t[0]);
    return;
  }
  if (key == "shares") {
    if (!chapter_) {
      Error(1, "shares belongs to a chapter, not to @book");
      return;
    }
    // The name as after @chapter: past the one blank that follows the colon, so that a name
    // that starts with a blank can be shared too.
    std::string name;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (i == 0 && rest[i] == U' ') continue;
      const auto b = cp437::FromUnicode(rest[i]);
      if (!b) {
        Error(valueColumn + static_cast<int>(i), "character not in code page 437");
        return;
      }
      name.push_back(static_cast<char>(*b));
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // Only noted here. Whether the name belongs to an earlier chapter is checked after the last
    // file, and the place is kept for that error.
    chapter_->chapter.sharesBodyOf = name;
    chapter_->sharesLine = line_;
    chapter_->sharesColumn = valueColumn + (!rest.empty() && rest[0] == U' ' ? 1 : 0);
    return;
  }
  const auto& fields = EntryFields();
  const auto rule =
      std::find_if(fields.begin(), fields.end(), [&](const FieldRule& f) { return f.key == key; });
  if (rule == fields.end()) {
    Error(1, "unknown field \"" + key + "\"");
    return;
  }
  // Writes one char for each code point, so an index into `value` is also an offset in the source
  // line and the columns of the words stay right.
  for (char32_t c : rest) value += static_cast<char>(c < 0x80 ? c : '?');
  std::vector<std::pair<std::string, int>> words;
  for (std::size_t i = 0; i < value.size();) {
    if (value[i] == ' ') {
      ++i;
      continue;
    }
    // The last word has no blank after it; min turns npos into the end of the value.
    const std::size_t end = std::min(value.find(' ', i), value.size());
    words.emplace_back(value.substr(i, end - i), valueColumn + static_cast<int>(i));
    i = end;
  }
  // The count has to match before a number is stored, so a short or long list changes nothing.
  if (words.size() != rule->parts.size()) {
    Error(valueColumn, key + " takes " + std::to_string(rule->parts.size()) +
                           " number(s): " + std::string(rule->meaning));
    return;
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    const FieldPart& part = rule->parts[i];
    const auto n = Number(words[i].first);
    // The range is tested on the 32-bit value, before the casts below could cut it. Numbers ahead
    // of a refused one are already stored, but the error keeps the result from being ok.
    if (!n || *n < part.min || *n > part.max) {
      Error(words[i].second, key + ": \"" + words[i].first + "\" is not a number from " +
                                 std::to_string(part.min) + " to " + std::to_string(part.max));
      return;
    }
    if (part.word) entry.*part.word = static_cast<std::uint16_t>(*n);
    if (part.byte) entry.*part.byte = static_cast<std::uint8_t>(*n);
  }
}

// Turns the characters from index `from` on into stored bytes. The first error ends the line with
// no value, so the caller stores no part of it.
std::optional<Located> Parser::Markup(const Chars& chars, std::size_t from) {
  const std::u32string& s = chars.text;
  const container::ChapterEntry& entry = chapter_->chapter.entry;
  Located out;
  auto emit = [&](std::uint8_t b, std::size_t at) {
    out.bytes.push_back(static_cast<char>(b));
    out.columns.push_back(static_cast<int>(at) + 1);
  };
  // The text between braces after an escape letter, as ASCII.
  auto braced = [&](std::size_t open, std::string& inner) -> std::size_t {
    // i + 1 can lie past the end when the escape letter is the last character, so the bound is
    // tested before the read.
    if (open >= s.size() || s[open] != U'{') return std::u32string::npos;
    const std::size_t close = s.find(U'}', open);
    if (close == std::u32string::npos) return close;
    for (std::size_t k = open + 1; k < close; ++k)
      inner += static_cast<char>(s[k] < 0x80 ? s[k] : '?');
    return close;
  };
  for (std::size_t i = from; i < s.size(); ++i) {
    const char32_t c = s[i];
    if (c != U'\\') {
      // A character that maps to 00h is refused as well, since 00h ends a line.
      const auto b = cp437::FromUnicode(c);
      if (!b || *b == 0) {
        Error(static_cast<int>(i) + 1, "character not in code page 437: write it as \\x{..}");
        return std::nullopt;
      }
      emit(*b, i);
      continue;
    }
    // Kept because i moves on: errors and columns point at the backslash.
    const std::size_t at = i;
    if (i + 1 >= s.size()) {
      Error(static_cast<int>(at) + 1, "a lone \\ at the end of the line: write \\\\");
      return std::nullopt;
    }
    const char32_t e = s[++i];
    std::string inner;
    std::size_t close = 0;
    switch (e) {
      case U'\\':
        emit('\\', at);
        break;
      case U't':
        emit(container::kTab, at);
        break;
      case U'(':
        emit(static_cast<std::uint8_t>(entry.linkOpen), at);
        break;
      case U')':
        emit(static_cast<std::uint8_t>(entry.linkClose), at);
        break;
      case U'|':
        emit(container::kTagByte, at);
        break;
      case U'a':
      case U'r':
      case U'x':
        close = braced(i + 1, inner);
        if (close == std::u32string::npos) {
          Error(static_cast<int>(at) + 1, std::string("\\") + static_cast<char>(e) +
                                              " needs its value in braces, as \\" +
                                              static_cast<char>(e) + "{..}");
          return std::nullopt;
        }
        if (e == U'a') {
          // The prefix makes Number read base 16. A value that brings its own prefix becomes
          // 0x0x1F and is refused.
          const auto n = Number("0x" + inner);
          if (!n || *n > 255 || inner.empty()) {
            Error(static_cast<int>(at) + 1, "\\a{..} takes one attribute in hexadecimal, 00 to FF");
            return std::nullopt;
          }
          emit(container::kAttributeByte, at);
          // The viewer reads 0Dh 0Dh y as attribute 00h (y swallowed): 0Dh needs 0Dh 0Dh 0Dh.
          if (*n == container::kAttributeByte) emit(container::kAttributeByte, at);
          emit(static_cast<std::uint8_t>(*n), at);
        } else if (e == U'r') {
          const auto n = Number(inner);
          if (!n || *n < 1 || *n > 255) {
            Error(static_cast<int>(at) + 1, "\\r{..} takes a count from 1 to 255");
            return std::nullopt;
          }
          // Nothing follows the closing brace.
          if (close + 1 >= s.size()) {
            // The viewer would take the line's terminator as the character to repeat.
            Error(static_cast<int>(at) + 1, "\\r{..} needs the character to repeat after it");
            return std::nullopt;
          }
          emit(container::kRunByte, at);
          emit(static_cast<std::uint8_t>(*n), at);
        } else {
          std::size_t k = 0;
          bool any = false;
          while (k < inner.size()) {
            if (inner[k] == ' ') {
              ++k;
              continue;
            }
            // Cuts out one word: \x{0D 41} is read as 0D and then 41, and the last word runs to
            // the end of the braces.
            const std::size_t end = std::min(inner.find(' ', k), inner.size());
            const auto n = Number("0x" + inner.substr(k, end - k));
            if (!n || *n > 255) {
              Error(static_cast<int>(at) + 1, "\\x{..} takes bytes in hexadecimal, 00 to FF");
              return std::nullopt;
            }
            emit(static_cast<std::uint8_t>(*n), at);
            any = true;
            k = end;
          }
          if (!any) {
            Error(static_cast<int>(at) + 1, "\\x{} holds no byte");
            return std::nullopt;
          }
        }
        // Moves to the closing brace, which the loop's own step then passes.
        i = close;
        break;
      default:
        Error(static_cast<int>(at) + 1,
              "unknown escape: use \\\\ \\t \\( \\) \\| \\a{HH} \\r{N} or \\x{HH ..}");
        return std::nullopt;
    }
  }
  return out;
}

void Parser::Stored(const Chars& chars, bool tag) {
  // A text line's content follows the "|"; a tag line is stored from its "≡" on.
  const std::optional<Located> located = Markup(chars, tag ? 0 : 1);
  // The error has been reported already, and the line is left out of the chapter.
  if (!located) return;
  const std::string& bytes = located->bytes;
  const auto column = [&](std::size_t k) {
    return k < located->columns.size() ? located->columns[k] : 1;
  };
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::span<const std::uint8_t> span(data, bytes.size());
  if (bytes.size() > container::kMaxLineBytes) {
    Error(column(container::kMaxLineBytes),
          "line of " + std::to_string(bytes.size()) + " bytes: at most 219 fit");
    return;
  }
  const std::string_view fault = container::LineFault(span);
  if (!fault.empty()) {
    // The first 00h that is not the value of a colour escape, or the last byte if there is none.
    std::size_t k = 0;
    while (k < bytes.size() && !(bytes[k] == 0 && !(k > 0 && bytes[k - 1] == 0x0D))) ++k;
    Error(column(std::min(k, bytes.size() - 1)), std::string(fault));
    return;
  }
  const bool looksLikeTag = bytes.size() >= 4 && data[0] == container::kTagByte;
  if (tag && !looksLikeTag) {
    Error(1, "a header tag is \"≡\" and three characters, then its value");
    return;
  }
  if (!tag && looksLikeTag) {
    Error(2,
          "a text line that starts with \"≡\" and holds 4 bytes would be read as a header "
          "tag");
    return;
  }
  // The marker counts only as the first byte; further along the line FEh is accepted.
  if (!tag && !bytes.empty() && data[0] == container::kEndLineByte) {
    Error(2, "a text line that starts with FEh would end the chapter");
    return;
  }
  // The two lists grow together, so that the checks at the end can find the source line of each
  // stored line.
  chapter_->chapter.lines.push_back(bytes);
  chapter_->lineNumbers.push_back(line_);
}

// Does nothing when no chapter is open, so it can run before the first one. The reset is needed
// because moving the value out leaves the optional filled.
void Parser::CloseChapter() {
  if (chapter_) done_.push_back(std::move(*chapter_));
  chapter_.reset();
}

// A name as a chapter reference: its first 20 bytes, blank-padded.
container::Name RefName(std::string_view bytes) {
  return container::PadName(bytes);
}

bool IsTagLine(std::string_view line) {
  return line.size() >= 4 && static_cast<std::uint8_t>(line[0]) == container::kTagByte;
}

// A tag line as the viewer's line buffer holds it (up to its first 00h), each FFh n c
// replaced by n copies of c; a missing count or character reads as 00h, and a 00h copied in
// ends the text.
std::string ExpandedRuns(std::string_view line) {
  // The text is cut twice: here at a 00h of the line itself, and on return at a 00h that a run put
  // in.
  line = line.substr(0, line.find('\0'));
  std::string out;
  for (std::size_t i = 0; i < line.size();) {
    if (static_cast<std::uint8_t>(line[i]) != container::kRunByte) {
      out.push_back(line[i++]);
      continue;
    }
    const auto count = static_cast<std::uint8_t>(i + 1 < line.size() ? line[i + 1] : '\0');
    // FFh 03h 2Ah gives three asterisks. A count of 0 adds nothing but still uses up its three
    // bytes.
    out.append(count, i + 2 < line.size() ? line[i + 2] : '\0');
    i += 3;
  }
  return out.substr(0, out.find('\0'));
}

// Skips a colour escape at `i`: 0Dh x, or 0Dh 0Dh y, which the viewer reads as one escape.
std::size_t AfterColourEscape(std::string_view line, std::size_t i) {
  // The result can lie past the end of the line, so callers compare it with the size before they
  // read.
  return i + ((i + 1 < line.size() && line[i + 1] == '\x0D') ? 3 : 2);
}

// The names the links of a text line lead to, read as the viewer reads them. The line is laid
// out in its row of 132 cells (runs expanded, a tab as four blanks, colour escapes and hidden
// targets taking no cell); a link's visible text is what follows its opening cell up to the
// first closing character, cut to 20 characters. A link that holds F0h leads to its hidden
// target instead (runs expanded, colour escapes removed). Links that lead nowhere (an empty
// name) are left out: the viewer looks nothing up for them.
std::vector<std::string> LinkTargets(std::string_view line, std::uint8_t open, std::uint8_t close) {
  constexpr std::size_t kColumns = 132;
  std::string cells;
  std::vector<std::pair<std::size_t, std::size_t>> marks;  // opening cell, next byte
  enum { kOutside, kVisible, kHidden } state = kOutside;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(line[i]); };
  // The first pass lays out the row and notes where each link opens; the names are read only
  // afterwards, from the finished cells.
  for (std::size_t i = 0; i < line.size() && cells.size() < kColumns;) {
    const std::uint8_t b = byte(i);
    if (b == container::kAttributeByte) {
      i = AfterColourEscape(line, i);
    } else if (b == container::kTab) {
      cells.append(4, ' ');
      ++i;
    } else if (b == container::kRunByte) {
      if (i + 2 < line.size()) cells.append(byte(i + 1), line[i + 2]);
      i += 3;
    } else if (b == open) {
      marks.emplace_back(cells.size(), i + 1);
      cells.push_back(line[i++]);
      state = kVisible;
    } else if (b == close) {
      cells.push_back(line[i++]);
      state = kOutside;
    } else if (b == container::kTagByte && state == kVisible) {
      // From here plain characters take no cell, until a closing or a new opening character
      // changes the state.
      state = kHidden;
      ++i;
    } else {
      if (state != kHidden) cells.push_back(line[i]);
      ++i;
    }
  }
  // Pads a short row and cuts what a run or a tab put beyond it. The last cell an opening can have
  // is 131, so the substr below starts at 132 at most, which is still allowed.
  cells.resize(kColumns, ' ');
  std::vector<std::string> targets;
  for (const auto& [cell, after] : marks) {
    if (cell >= kColumns) continue;
    std::string name = cells.substr(cell + 1, 78);
    // Without a closing character find gives npos and the rest of the cells stays, blanks
    // included.
    name = name.substr(0, name.find(static_cast<char>(close)));
    name = name.substr(0, container::kNameSize);
    // The link's own bytes: a hidden target follows an F0h that comes before the closing one.
    std::size_t i = after;
    // The cells no longer show where a hidden target began, so this walks the raw bytes. Escapes
    // and runs are stepped over whole, or a value inside them could pass for F0h or the closing
    // character.
    while (i < line.size() && byte(i) != close && byte(i) != container::kTagByte) {
      if (byte(i) == container::kAttributeByte) {
        i = AfterColourEscape(line, i);
      } else {
        i += byte(i) == container::kRunByte ? 3 : 1;
      }
    }
    // The hidden target replaces the visible text: a link that shows "See" and hides "Index" gives
    // "Index".
    if (i < line.size() && byte(i) == container::kTagByte) {
      name.clear();
      for (++i; i < line.size() && byte(i) != close;) {
        if (byte(i) == container::kAttributeByte) {
          i = AfterColourEscape(line, i);
        } else if (byte(i) == container::kRunByte) {
          if (i + 2 < line.size()) name.append(byte(i + 1), line[i + 2]);
          i += 3;
        } else {
          name.push_back(line[i++]);
        }
      }
    }
    if (!name.empty()) targets.push_back(name);
  }
  return targets;
}

void Parser::CheckReferences() {
  const auto exists = [&](const container::Name& n) { return names_.count(n) != 0; };
  // Grows in chapter order, so a chapter can share only a body that came earlier. A chapter that
  // shares is not entered, so sharing cannot be chained.
  std::set<std::string> owners;
  for (Pending& p : done_) {
    Chapter& c = p.chapter;
    const container::ChapterEntry& e = c.entry;
    std::uint32_t textLines = 0;
    if (!c.sharesBodyOf.empty()) {
      if (!owners.count(c.sharesBodyOf))
        result_.diagnostics.push_back(
            {p.file, p.sharesLine, p.sharesColumn,
             "shares names no earlier chapter with its own body: " + cp437::ToUtf8(c.sharesBodyOf),
             true});
      if (!c.lines.empty())
        result_.diagnostics.push_back(
            {p.file, p.line, 1, "a chapter that shares a body has no lines of its own", true});
    } else {
      owners.insert(container::TrimmedName(e.name));
    }
    // The tag lines as the viewer reads them: runs expanded, then the tag and its value.
    struct TagLine {
      std::string name, rest;
      int at = 0;
    };
    std::vector<TagLine> tags;
    for (std::size_t k = 0; k < c.lines.size(); ++k) {
      if (!IsTagLine(c.lines[k])) {
        ++textLines;
        continue;
      }
      const std::string line = ExpandedRuns(c.lines[k]);
      // Expansion can shorten a line, as a 00h ends it, so the length is tested again before the
      // tag is cut out.
      if (line.size() < 4) continue;
      // Drops one blank after the tag: "≡PDT Intro" gives the name "PDT" and the rest "Intro".
      tags.push_back({line.substr(1, 3), line.substr(line.size() > 4 && line[4] == ' ' ? 5 : 4),
                      p.lineNumbers[k]});
    }
    const auto isAlias = [](const std::string& name) {
      // The name has exactly three bytes here, so name[2] exists.
      return name.substr(0, 2) == "AL" && name[2] >= '0' && name[2] <= '9';
    };
    // Alias slots 1 to 10 (AL0 is the tenth); a look-up takes the first slot whose name
    // matches, whichever line set it, and does not translate the target again.
    std::array<std::optional<std::pair<container::Name, container::Name>>, 11> slots;
    // The slots are filled before the first look-up, so an alias also holds for tags above it.
    // When two lines set the same slot, the later one stays.
    for (const TagLine& t : tags) {
      const std::size_t eq = t.rest.find("==");
      if (!isAlias(t.name) || eq == std::string::npos) continue;
      // "≡AL2 Old==New" puts the pair Old and New in slot 2.
      slots[t.name[2] == '0' ? 10 : t.name[2] - '0'] = {
          RefName(t.rest.substr(0, std::min<std::size_t>(eq, 20))),
          RefName(t.rest.substr(eq + 2, 20))};
    }
    // Gives the alias target, or the name itself when no slot matches.
    const auto lookedUp = [&](std::string_view name) {
      const container::Name key = RefName(name);
      for (std::size_t slot = 1; slot <= 10; ++slot)
        if (slots[slot] && slots[slot]->first == key) return slots[slot]->second;
      return key;
    };
    for (const TagLine& t : tags) {
      if (t.name == "PDT" || t.name == "SVT" || t.name == "NOT") {
        if (!exists(lookedUp(t.rest.substr(0, 20))))
          Warn(p.file, t.at,
               "\xe2\x89\xa1" + t.name + " names no chapter: " + cp437::ToUtf8(t.rest));
      } else if (isAlias(t.name)) {
        // The target is looked up as it stands and not through the aliases, since one alias does
        // not lead on to another.
        const std::size_t eq = t.rest.find("==");
        if (eq == std::string::npos) {
          Warn(p.file, t.at, "alias without \"==\": the viewer ignores it");
        } else if (!exists(RefName(t.rest.substr(eq + 2, 20)))) {
          Warn(p.file, t.at,
               "alias target names no chapter: " + cp437::ToUtf8(t.rest.substr(eq + 2)));
        }
      }
    }
    if (c.sharesBodyOf.empty() && textLines == 0)
      Warn(p.file, p.line,
           "chapter without text lines: the viewer reads on past its end line into what "
           "follows");
    // 0 means no background; 5 asks for a chapter named Fond005.
    if (e.background > 0) {
      char fond[8];
      std::snprintf(fond, sizeof fond, "Fond%03u", unsigned{e.background});
      if (!exists(RefName(fond)))
        Warn(p.file, p.line, std::string("background chapter ") + fond + " does not exist");
    }
    // Links of the text lines (tag lines are never shown), as the viewer follows them.
    for (std::size_t k = 0; k < c.lines.size(); ++k) {
      const std::string& line = c.lines[k];
      if (IsTagLine(line)) continue;
      // Uses the link characters the entry holds once the whole chapter has been read.
      for (const std::string& name : LinkTargets(line, static_cast<std::uint8_t>(e.linkOpen),
                                                 static_cast<std::uint8_t>(e.linkClose))) {
        // Aliases apply to links too, so the warning names the chapter after translation.
        const container::Name target = lookedUp(name);
        if (!exists(target))
          Warn(p.file, p.lineNumbers[k],
               "link names no chapter: " + cp437::ToUtf8(container::TrimmedName(target)));
      }
    }
  }
}

// The check comes first because it reads the chapters that the loop then moves out. They keep the
// order of the source.
void Parser::Finish() {
  CheckReferences();
  for (Pending& p : done_) result_.book.chapters.push_back(std::move(p.chapter));
}

}  // namespace

// One parser serves all files, so chapters may refer to each other across them. The order of the
// files sets the order of the chapters and decides which bodies count as earlier for shares. The
// book is filled even after errors, so a caller has to look at ok() before using it.
ParseResult ParseSource(const std::vector<SourceFile>& files) {
  ParseResult result;
  Parser parser(result);
  for (const SourceFile& file : files) parser.ParseFile(file);
  parser.Finish();
  return result;
}

}  // namespace book
