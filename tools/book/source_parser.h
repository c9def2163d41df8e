// The book source parser, shared by its three parts: the lines, chapters and fields
// (source_parse.cpp), the markup of stored lines (source_markup.cpp) and the checks of the
// whole book once every file is read (source_check.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format/container.h"
#include "tools/book/source.h"
#include "tools/book/source_fields.h"

namespace book::detail {

namespace container = viewer::container;

// The column (counted in code points from 1) of the first byte of `line` that is not
// UTF-8, or 0 when the whole line is.
int FirstBadColumn(std::string_view line);

// A source line, checked to be UTF-8, decoded into code points; columns count code points
// from 1.
struct Chars {
  std::u32string text;
};
Chars Decode(std::string_view line);

// A line's UTF-8, checked already, read one code point at a time: a stored line is marked up
// from it without a decoded copy, however long the line is.
class CodePoints {
 public:
  explicit CodePoints(std::string_view text) : text_(text) {}
  bool AtEnd() const { return at_ >= text_.size(); }
  // The code points read so far: the column of the next one, less one.
  std::size_t Index() const { return index_; }
  // The code point at the cursor, which moves past it. Not at the end.
  char32_t Next();
  // When the cursor stands on "{" and a "}" follows on the line: moves past the "}" and
  // gives the UTF-8 between the braces.
  std::optional<std::string_view> TakeBraced();

 private:
  std::string_view text_;
  std::size_t at_ = 0;     // byte offset of the cursor
  std::size_t index_ = 0;  // code points before it
};

// Stored bytes, each with the source column it came from. Only the first bytes past the line
// limit are kept (enough to place its error); `size` counts them all.
struct Located {
  std::string bytes;
  std::vector<int> columns;
  std::size_t size = 0;
};

// "0x" hexadecimal or decimal, the whole word.
std::optional<std::uint32_t> Number(std::string_view word);

// The number of single-character insertions, deletions and replacements from a to b.
std::size_t EditDistance(std::string_view a, std::string_view b);

class Parser {
 public:
  explicit Parser(ParseResult& result);

  // Room for the chapters of `files`, counted from their lines that start one: the book's
  // records are then made in place, not copied as they grow.
  void Expect(const std::vector<SourceFile>& files);
  void ParseFile(const SourceFile& file);
  // The checks that need the whole book: references, memory, the start chapter.
  void Finish();

 private:
  // Where a chapter of the book came from, for the checks and messages that follow once the
  // book is complete: one for each chapter, in order. Small and without allocations of its
  // own, since a book may have a hundred thousand chapters; their stored lines' places are
  // kept for the whole book at once (lineNumbers_, linkColumns_).
  struct Pending {
    std::uint32_t file = 0;                // in files_
    int line = 0;                          // the @chapter line
    std::uint32_t firstLine = 0;           // the place of its first stored line in lineNumbers_
    int sharesLine = 0, sharesColumn = 0;  // where the shares field names its chapter
    // An error was reported inside this chapter: no warnings follow about it, since they
    // could be mere consequences.
    bool failed = false;
  };
  // The source column of a byte of a text line that opens a link, for the warning about the
  // link: the only bytes whose columns are wanted once a line is stored.
  struct LinkColumn {
    std::uint32_t line = 0;  // in lineNumbers_
    std::uint8_t at = 0;     // the byte in the stored line (at most 219 bytes)
    int column = 0;
    bool operator<(const LinkColumn& o) const { return line != o.line ? line < o.line : at < o.at; }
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
  void Line(std::string_view raw);
  void StartChapter(const Chars& chars, int nameColumn);
  void StartBook();
  void CloseChapter();
  void Field(const Chars& chars);
  bool NoteFieldSet(const std::string& key);
  void TypeField(const std::u32string& value, int valueColumn);
  void ContentsField(const std::u32string& value, int valueColumn);
  void NotUtf8(std::string_view file, std::string_view raw, std::size_t lineStart);
  void SharesField(const std::u32string& value, int valueColumn);
  void NumberField(const FieldRule& rule, const std::u32string& value, int valueColumn);
  // Code page 437 bytes of a name; an error for each character that has none.
  std::optional<std::string> NameBytes(const std::u32string& text, int firstColumn);

  // source_markup.cpp: a stored line's markup into bytes.
  // Fills markup_; false after an error.
  bool Markup(std::string_view line, bool tag);
  bool PlainCharacter(char32_t c, std::size_t at, bool tag, Located& out);
  bool Escape(CodePoints& s, std::size_t at, Located& out);
  bool BracedEscape(char32_t letter, std::string_view inner, std::size_t at, bool atLineEnd,
                    Located& out);
  void Stored(std::string_view line, bool tag);
  bool CheckStoredLine(const Located& located, bool tag);
  bool CheckLinksClosed(const Located& located);

  // source_check.cpp: the book as a whole.
  void CheckReferences();
  void CheckShares(const Chapter& c, const Pending& p, const std::set<std::string>& shared,
                   std::set<std::string>& owners);
  ChapterTags TagsOf(const Chapter& c, const Pending& p) const;
  void CheckTags(const Pending& p, const ChapterTags& tags);
  void CheckTextLines(const Chapter& c, const Pending& p);
  void CheckBackground(const Chapter& c, const Pending& p);
  void CheckLinks(const Chapter& c, const Pending& p, const ChapterTags& tags);
  void CheckMemory(const Chapter& c, const Pending& p);
  void CheckCuts(const Chapter& c, const Pending& p, const ChapterTags& tags);
  void CheckStartChapter();
  // source_suggest.cpp: "; did you mean "Name"?" for a name that no chapter has, when a
  // chapter's name or one of `tags`' alias names is close to it; else empty.
  std::string DidYouMean(std::string_view wanted, const ChapterTags* tags);
  struct Closest {
    std::string name;       // empty when none is close enough
    bool caseOnly = false;  // it differs from the name looked for in letter case alone
  };
  Closest ClosestName(std::string_view wanted, const ChapterTags* tags);
  void IndexNames();
  // For the error of a book without Sommaire: the chapter that may have been meant as it.
  std::string CloseToContents();
  bool Exists(const container::Name& name) const { return names_.count(name) != 0; }
  const std::string& FileOf(const Pending& p) const { return files_[p.file]; }
  // The source line of stored line `k` of the chapter, and the column of its byte `at` that
  // opens a link.
  int LineOf(const Pending& p, std::size_t k) const { return lineNumbers_[p.firstLine + k]; }
  int LinkColumnOf(const Pending& p, std::size_t k, std::size_t at) const;

  ParseResult& result_;
  std::string firstFile_;
  std::vector<std::string> files_;  // the names of the files read, in order
  std::string file_;
  int line_ = 0;
  container::ChapterEntry defaults_;
  // The chapter being read, the last of the book's (result_.book.chapters); none between
  // chapters. Its Pending is the last of pending_.
  Chapter* chapter_ = nullptr;
  bool inBook_ = false;
  // Where each field of the current @book block or chapter was set: key to line.
  std::map<std::string, int> fieldsSet_;
  std::vector<Pending> pending_;         // one for each chapter of the book
  std::vector<int> lineNumbers_;         // the source line of each stored line, chapter by chapter
  std::vector<LinkColumn> linkColumns_;  // in order of their lines and bytes
  // The line being marked up; kept from line to line so that its buffers are reused.
  Located markup_;
  std::set<container::Name> names_;
  bool anyError_ = false;
  bool nameRefused_ = false;  // a chapter's name was refused: references may name it
  // The source says that the book has no Sommaire ("contents: none" in @book), where.
  bool noContents_ = false;
  std::string noContentsFile_;
  int noContentsLine_ = 0;
  // Whether a file's "not UTF-8" error told how to convert it: once for each file.
  bool conversionTold_ = false;
  // The suggestions made so far, by the name looked for: a book with a thousand links to
  // one misspelt name compares it with every chapter's name once.
  std::map<std::string, Closest> suggestions_;
  // The chapters' names for the suggestions, made once the first is wanted (IndexNames): as
  // text, folded to lower case, and the first of each folded spelling.
  std::vector<std::string> knownNames_, knownFolded_;
  std::unordered_map<std::string, std::size_t> byFolded_;
  std::size_t comparisonsLeft_ = 0;
};

}  // namespace book::detail
