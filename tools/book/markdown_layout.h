// The text of an imported Markdown document on its way into a book source: characters in the
// source's spelling with their colours (Cell), spelt from UTF-8 with stand-ins for what code
// page 437 lacks (Spelling), grouped into unbreakable words (Word) and laid out into the text
// lines of a page (Wrapper).
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/book/markdown_import.h"

namespace book::markdown {

// The least room a nested quote or list leaves its text, however deep its indent.
inline constexpr std::size_t kLeastText = 20;

// Colours on the page's blue (1xh): text yellow, as the writer's default, the others chosen
// to stay readable on blue and apart from the links' light cyan (1Bh).
enum Attribute : std::uint8_t {
  kText = 0x1E,      // yellow
  kHeading = 0x1F,   // bright white
  kStrong = 0x1F,    // bright white
  kEmphasis = 0x1A,  // light green
  kCode = 0x17,      // light grey: the look of a terminal
  kStruck = 0x18,    // dark grey: crossed out
};

// "1E": a byte as the source's \a{..} writes it.
std::string HexByte(std::uint8_t b);

// One cell of laid-out text: a character in the source's spelling ("\\\\" for a backslash,
// else its UTF-8) and its colour; or a blank, a hard line break, or the start or end of a
// link's text. Small, since a document's text passes through these one character at a time.
struct Cell {
  enum class Kind : std::uint8_t { kCharacter, kBlank, kBreak, kLinkStart, kLinkEnd };
  Kind kind = Kind::kCharacter;
  std::uint8_t attribute = kText;
  std::uint8_t size = 0;
  std::array<char, 4> bytes{};
  std::uint32_t target = 0;  // kLinkEnd: the link's target, in the importer's list of them

  static Cell Character(std::string_view markup, std::uint8_t attribute);
  static Cell Mark(Kind kind, std::uint8_t attribute, std::uint32_t target = 0);
  std::string_view Markup() const { return {bytes.data(), size}; }
  bool Is(Kind k) const { return kind == k; }
};

// Cells as code page 437 bytes for a chapter name, which compares byte for byte: without the
// glyphs below 20h, which a name cannot hold.
std::string Bytes(const std::vector<Cell>& cells);

// The cells a text of characters that take one each takes: its code points.
std::size_t CellsOf(std::string_view text);

// The characters of a Markdown text in the source's spelling: one Cell a character, each a
// character code page 437 holds. What it cannot hold gets a stand-in, and a warning the first
// time.
class Spelling {
 public:
  explicit Spelling(std::vector<ImportWarning>& warnings) : warnings_(warnings) {}
  // `inLink`: inside a link's text, where "≡" would hide the rest of it. `line` places a
  // warning.
  void Append(std::string_view utf8, std::uint8_t attribute, int line, bool inLink,
              std::vector<Cell>& out);

 private:
  void AppendCharacter(char32_t c, std::uint8_t attribute, int line, bool inLink,
                       std::vector<Cell>& out);

  std::vector<ImportWarning>& warnings_;
  std::set<char32_t> told_;
};

// A word is never broken; a link is one word. `space` is a blank before it.
struct Word {
  std::vector<Cell> cells;
  std::string linkTarget;  // a link's chapter, in markup; its cells are then its visible text
  bool space = false;      // a blank comes before it
  bool lineBreak = false;  // a hard line break: the word starts a new line
  std::size_t Width() const { return cells.size() + (linkTarget.empty() ? 0 : 2); }
};

// Lays words out into text lines of at most `width` cells: the first line after `first`, the
// others after `rest` (a list item's marker and its hanging indent). A colour change is
// written before the character that takes it, never at a line's end, and every line starts
// in the text's colour, as the viewer starts each one.
class Wrapper {
 public:
  Wrapper(std::size_t width, std::string first, std::string rest)
      : width_(width), first_(std::move(first)), rest_(std::move(rest)) {}
  std::vector<std::string> Lines(const std::vector<Word>& words);

 private:
  // The page's width, or more under an indent too deep to leave a line its text.
  std::size_t Width() const;
  void Start(const std::string& prefix);
  void End();
  void Put(const Word& w);

  std::size_t width_;
  std::string first_, rest_;
  std::vector<std::string> lines_;
  std::string line_;
  std::size_t used_ = 0, indent_ = 0;  // cells of the line, and of its prefix
  std::size_t stored_ = 0;             // bytes it stores
  std::uint8_t attribute_ = kText;
};

}  // namespace book::markdown
