// Finding text from the page: Ctrl+F asks for a text and places the page on its next line in
// the chapter, Ctrl+G goes on to the match after it, and Ctrl+B (or "O" when the chapter
// does not hold the text) lists the book's chapters that do. The match shows in its own
// colour, and a wrap to the chapter's start is told, until the next key.
#include <algorithm>

#include "viewer/app/memv.h"
#include "viewer/screen/key.h"

namespace viewer {
namespace {

constexpr std::string_view kWrapNotice =
    "Retour au d\x82"
    "but du chapitre";
constexpr std::uint8_t kMatchAttribute = 0x4E;
constexpr std::uint8_t kMatchAttributeOtherwise = 0x70;

}  // namespace

bool MEMV::DispatchFindKey(Key key) {
  const bool textPage = vars_.CurrentChapter.type == ChapterType::kText;
  switch (key) {
    case Key::kCtrlF:  // in the chapter
      if (finder_.AskText()) FindFrom(vars_.TextView.topLineNumber, 1);
      return true;
    case Key::kCtrlG:  // the next match
      FindNext();
      return true;
    case Key::kCtrlB:  // in the whole book
      // A note page opens no chapter: the book-wide find is a text page's.
      if (textPage && finder_.AskText()) FindInBook();
      return true;
    default:
      return false;
  }
}

void MEMV::FindNext() {
  if (!finder_.HasText()) {
    if (finder_.AskText()) FindFrom(vars_.TextView.topLineNumber, 1);
    return;
  }
  const TextViewRecord& view = vars_.TextView;
  // Still at the last match: the one after it; the page moved since: from its top line.
  if (match_.found && match_.chapter == vars_.CurrentChapter.name &&
      match_.line == view.topLineNumber) {
    FindFrom(match_.line, match_.column + 1);
  } else {
    FindFrom(view.topLineNumber, 1);
  }
}

void MEMV::FindFrom(std::uint32_t line, int column) {
  ChapterMatch m = finder_.FindInChapter(line, column);
  bool wrapped = false;
  if (!m.found && (line > 1 || column > 1)) {
    m = finder_.FindInChapter(1, 1);
    wrapped = m.found;
  }
  if (m.found) {
    ShowMatch(m, wrapped);
    return;
  }
  match_.found = false;
  if (finder_.ReportNotInChapter(vars_.CurrentChapter.type == ChapterType::kText)) FindInBook();
}

void MEMV::FindInBook() {
  const BookMatches matches = finder_.FindInBook();
  if (matches.stopped) return;
  std::uint32_t chosen = 0;
  if (!finder_.ChooseFound(matches, chosen)) return;
  GoToChapterName(matches.names[chosen - 1].View(), false);
  if (pageResult_ == page_action::kOpen) findOnOpen_ = true;
}

void MEMV::FindOnOpenedPage() {
  const ChapterMatch m = finder_.FindInChapter(1, 1);
  if (m.found) ShowMatch(m, false);
}

void MEMV::ShowMatch(const ChapterMatch& m, bool wrapped) {
  TextViewRecord& view = vars_.TextView;
  const PageWindowRecord& window = vars_.PageWindow;
  const ChapterDescriptor& c = vars_.CurrentChapter;
  screen_.qvideo.HideCursor();
  page_.ClearSelection();
  view.topNode = view.currentNode = m.node;
  view.topLineNumber = view.currentLineNumber = m.lineNumber;
  view.cursorColumn = window.left;
  view.cursorRow = window.top;
  const int columns = VirtualScreenRecord::kColumns;
  const int length =
      std::min<int>(static_cast<int>(finder_.Text().View().size()), columns + 1 - m.column);
  // The match in view sideways too: the window moves only when the match is outside it.
  const int offset = view.horizontalOffset;
  const int width = window.width;
  if (m.column - 1 < offset || m.column + length - 1 > offset + width) {
    view.horizontalOffset =
        static_cast<std::uint16_t>(std::clamp(m.column - 1, 0, std::max(0, columns - width)));
  }
  dialogs_.memvMore.PushCursor();
  virtual_.ClearVirtualScreen(static_cast<std::uint8_t>(c.textAttribute));
  page_.RedrawPage();
  dialogs_.memvMore.PopCursor();
  page_.SelectLink(false);
  mark_.column = m.column;
  mark_.length = length;
  const std::uint8_t plain =
      virtual_.Monochrome() ? 0x07 : static_cast<std::uint8_t>(c.textAttribute);
  const std::uint8_t attribute = virtual_.Monochrome() || plain == kMatchAttribute
                                     ? kMatchAttributeOtherwise
                                     : kMatchAttribute;
  for (int k = 0; k < length; ++k) {
    mark_.saved[static_cast<std::size_t>(k)] = virtual_.Cells().Attribute(1, m.column + k);
    virtual_.SetAttribute(1, m.column + k, attribute);
  }
  mark_.shown = true;
  noticePending_ = wrapped;
  virtual_.ShowVirtualScreen();
  match_.found = true;
  match_.chapter = c.name;
  match_.line = m.lineNumber;
  match_.column = m.column;
}

void MEMV::ShowFindNotice() {
  if (!noticePending_) return;
  screen_.qvideo.CopyScreen(noticeScreen_, 0);
  dialogs_.memvMore.MessageBox('H', kWrapNotice);
  noticeShown_ = true;
  noticePending_ = false;
}

void MEMV::ClearFindMarks() {
  if (noticeShown_) {
    screen_.qvideo.CopyScreen(noticeScreen_, 1);
    noticeShown_ = false;
  }
  if (mark_.shown) {
    for (int k = 0; k < mark_.length; ++k) {
      virtual_.SetAttribute(1, mark_.column + k, mark_.saved[static_cast<std::size_t>(k)]);
    }
    mark_.shown = false;
  }
}

}  // namespace viewer
