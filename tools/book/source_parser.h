// The book source parser, shared by its three parts: the lines, chapters and fields
// (source_parse.cpp), the markup of stored lines (source_markup.cpp) and the checks of the
// whole book once every file is read (source_check.cpp).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/book/source.h"
#include "tools/book/source_fields.h"
#include "viewer/document/container/container.h"

namespace book::detail {

namespace container = viewer::container;

// A source line decoded into code points; columns count code points from 1.
struct Chars {
  std::u32string text;
  bool valid = true;
  int badColumn = 0;  // the first byte that is not UTF-8
};
Chars Decode(std::string_view line);

// Stored bytes, each with the source column it came from.
struct Located {
  std::string bytes;
  std::vector<int> columns;
};

// "0x" hexadecimal or decimal, the whole word.
std::optional<std::uint32_t> Number(std::string_view word);

class Parser {
 public:
  explicit Parser(ParseResult& result);

  void ParseFile(const SourceFile& file);
  // The checks that need the whole book: references, memory, the start chapter.
  void Finish();

 private:
  // A chapter while it is read, and until the book is complete.
  struct Pending {
    Chapter chapter;
    std::string file;
    int line = 0;
    std::vector<int> lineNumbers;           // source line of each stored line
    std::vector<std::vector<int>> columns;  // source column of each stored byte
    int sharesLine = 0, sharesColumn = 0;   // where the shares field names its chapter
    // An error was reported inside this chapter: no warnings follow about it, since they
    // could be mere consequences.
    bool failed = false;
  };
  // The tag lines of one chapter as the viewer reads them, and its alias slots.
  struct TagLine {
    std::string tag, value;  // the four bytes "≡XYZ" and the value after them
    int line = 0;
  };
  struct ChapterTags {
    std::vector<TagLine> lines;
    // Slots 1 to 10: name and target, as a look-up uses them.
    std::optional<std::pair<container::Name, container::Name>> slots[11];
    container::Name LookedUp(std::string_view name) const;
  };

  // Diagnostics on the current line; an error also marks the chapter being read as failed.
  void Error(int column, std::string message);
  void Warn(int column, std::string message);
  void WarnAt(const std::string& file, int line, int column, std::string message);
  void ErrorAt(const std::string& file, int line, int column, std::string message);

  // source_parse.cpp: one line at a time.
  void Line(const Chars& chars);
  void StartChapter(const Chars& chars, int nameColumn);
  void StartBook();
  void CloseChapter();
  void Field(const Chars& chars);
  bool NoteFieldSet(const std::string& key);
  void TypeField(const std::u32string& value, int valueColumn);
  void SharesField(const std::u32string& value, int valueColumn);
  void NumberField(const FieldRule& rule, const std::u32string& value, int valueColumn);
  // Code page 437 bytes of a name; an error for each character that has none.
  std::optional<std::string> NameBytes(const std::u32string& text, int firstColumn);

  // source_markup.cpp: a stored line's markup into bytes.
  std::optional<Located> Markup(const Chars& chars, std::size_t from, bool tag);
  bool PlainCharacter(char32_t c, std::size_t at, bool tag, Located& out);
  bool Escape(const std::u32string& s, std::size_t& i, Located& out);
  bool BracedEscape(char32_t letter, const std::string& inner, std::size_t at, bool atLineEnd,
                    Located& out);
  void Stored(const Chars& chars, bool tag);
  bool CheckStoredLine(const Located& located, bool tag);
  bool CheckLinksClosed(const Located& located);

  // source_check.cpp: the book as a whole.
  void CheckReferences();
  void CheckShares(const Pending& p, std::set<std::string>& owners);
  ChapterTags TagsOf(const Pending& p) const;
  void CheckTags(const Pending& p, const ChapterTags& tags);
  void CheckTextLines(const Pending& p);
  void CheckBackground(const Pending& p);
  void CheckLinks(const Pending& p, const ChapterTags& tags);
  void CheckMemory(const Pending& p);
  void CheckStartChapter();
  bool Exists(const container::Name& name) const { return names_.count(name) != 0; }

  ParseResult& result_;
  std::string firstFile_;
  std::string file_;
  int line_ = 0;
  container::ChapterEntry defaults_;
  std::optional<Pending> chapter_;
  bool inBook_ = false;
  // Where each field of the current @book block or chapter was set: key to line.
  std::map<std::string, int> fieldsSet_;
  std::vector<Pending> done_;
  std::set<container::Name> names_;
  bool anyError_ = false;
  bool nameRefused_ = false;  // a chapter's name was refused: references may name it
};

}  // namespace book::detail
