// The screen a chapter shows when the viewer opens it, composed cell by cell by the viewer's
// drawing rules: its background chapter, its frame and shadow, its text from the first line,
// the title, the position line and the button bar, drawn over the screen it is opened on. The
// export turns these cells into HTML; the text lines are kept whole (132 cells) for the
// window's scrolling.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/line_cells.h"
#include "tools/book/export_book.h"

namespace book {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

struct ScreenCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x0F;
  bool drawn = false;  // written by the chapter being composed (or its background)
};
struct Screen {
  std::array<ScreenCell, kScreenRows * kScreenColumns> cells{};
  ScreenCell& At(int row, int column) { return cells[(row - 1) * kScreenColumns + column - 1]; }
  const ScreenCell& At(int row, int column) const {
    return cells[(row - 1) * kScreenColumns + column - 1];
  }
};

// The screen the viewer starts from: blanks, white on black.
Screen StartScreen();

// One link of a rendered line: the cells of its visible text (columns from 1, `first` to
// `last`, empty when first > last), and the chapter name the viewer would open.
struct RenderedLink {
  int open = 0;  // column of the opening character
  int first = 0, last = -1;
  std::string name;  // the hidden target, or the visible text (20 characters at most)
  bool hidden = false;
};
struct RenderedLine {
  std::array<std::uint8_t, viewer::container::kRowCells> characters{};
  std::array<std::uint8_t, viewer::container::kRowCells> attributes{};
  std::vector<RenderedLink> links;
};
// A stored line as the page renders it.
RenderedLine RenderLine(const std::string& stored, const ExportChapter& chapter);

struct ChapterScreen {
  Screen screen;  // as shown after opening, the first lines in the window
  // The window's text area on the screen; its cells hold the first `height` lines.
  int top = 0, left = 0, height = 0, width = 0;
  std::vector<RenderedLine> lines;  // every text line
  bool scripted = false;            // type "E": the page is drawn by its script, not here
};

// The chapter `chapter` opened over `below`, after the chapter `previous` (whose title the
// viewer erases; null when there was none).
ChapterScreen ComposeChapter(const ExportBook& book, const ExportChapter& chapter,
                             const Screen& below, const ExportChapter* previous);

// The link the viewer selects when the page opens (text pages only): in reading order over
// the window's first lines, 132 cells each, the first cell showing the opening link
// character. Its line (from 0) and column (from 1), or nothing.
struct LinkCell {
  int line = 0, column = 0;
};
std::optional<LinkCell> FirstSelectedLink(const ChapterScreen& page, const ExportChapter& chapter);
// The page with that link selected as the viewer shows it: the cells after the opening
// character up to the closing one in the selected-link attribute, in the lines and on the
// screen where the window shows them.
void SelectFirstLink(ChapterScreen& page, const ExportChapter& chapter);

}  // namespace book
