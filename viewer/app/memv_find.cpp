// Finding text from the page: Ctrl+F asks for a text and places the page on its next line in
// the chapter, Ctrl+G goes on to the match after it, Ctrl+R back to the one before it, and
// Ctrl+B (or "O" when the chapter does not hold the text) lists the book's chapters that do.
// Every match in the window shows in the find's colour, the current one in its own, while the
// reader scrolls (the lines that come into the window show theirs) and until a key that does
// something else; a wrap to the chapter's start or end is told until the next key.
#include <algorithm>
#include <optional>

#include "viewer/app/memv.h"
#include "viewer/screen/key.h"

namespace viewer {
namespace {

constexpr std::string_view kWrapNotice =
    "Retour au d\x82"
    "but du chapitre";
constexpr std::string_view kWrapBackNotice = "Retour \x85 la fin du chapitre";
// The current match in yellow on red, the strongest pair of the palette, and the others in
// black on cyan: both backgrounds stand out of the usual blue or black page and from each
// other, so the eye finds the current one among the rest. In black and white the current one
// is reversed and the others bright. A chapter whose text already has one of these colours
// gets the next choice.
constexpr std::uint8_t kCurrentMatch = 0x4E;
constexpr std::uint8_t kCurrentMatchOtherwise = 0x70;
constexpr std::uint8_t kOtherMatch = 0x30;
constexpr std::uint8_t kOtherMatchOtherwise = 0x2F;
constexpr std::uint8_t kMonochromeCurrent = 0x70;
constexpr std::uint8_t kMonochromeOther = 0x0F;

}  // namespace

bool MEMV::DispatchFindKey(Key key) {
  const bool textPage = page_.Current().chapter.type == ChapterType::kText;
  switch (key) {
    case Key::kCtrlF:  // in the chapter
      if (finder_.AskText()) FindFrom(page_.Current().view.topLineNumber, 1);
      return true;
    case Key::kCtrlG:  // the next match
      FindNext();
      return true;
    case Key::kCtrlR:  // the match before
      FindPrevious();
      return true;
    case Key::kCtrlB:  // in the whole book
      // A note page opens no chapter: the book-wide find is a text page's.
      if (textPage && finder_.AskText()) FindInBook();
      return true;
    default:
      return false;
  }
}

bool MEMV::FindFirstAsked() {
  if (finder_.HasText()) return false;
  if (finder_.AskText()) FindFrom(page_.Current().view.topLineNumber, 1);
  return true;
}

bool MEMV::AtLastMatch() const {
  if (!match_.found || match_.chapter != page_.Current().chapter.name) return false;
  const std::uint32_t top = page_.Current().view.topLineNumber;
  return match_.line >= top && match_.line - top < page_.Current().window.height;
}

bool MEMV::KeepsFindShown(Key key) {
  switch (key) {
    case Key::kUp:
    case Key::kDown:
    case Key::kPgUp:
    case Key::kPgDn:
    case Key::kHome:
    case Key::kEnd:
    case Key::kLeft:
    case Key::kRight:
    case Key::kCtrlG:
    case Key::kCtrlR:
      return true;
    default:
      return false;
  }
}

void MEMV::FindNext() {
  if (FindFirstAsked()) return;
  // The last match still in the window: the one after it; out of it: from the top line.
  // The match after it is looked for behind it, as the marks and the list's count take them:
  // an overlapping one is not a match of its own.
  if (AtLastMatch()) {
    FindFrom(match_.line, match_.column + static_cast<int>(finder_.Text().View().size()));
  } else {
    FindFrom(page_.Current().view.topLineNumber, 1);
  }
}

void MEMV::FindPrevious() {
  if (FindFirstAsked()) return;
  // The last match still in the window: the one before it; out of it: above the top line.
  if (AtLastMatch()) {
    FindBefore(match_.line, match_.column);
  } else {
    FindBefore(page_.Current().view.topLineNumber, 1);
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
    ShowMatch(m, wrapped ? kWrapNotice : std::string_view());
    return;
  }
  match_.found = false;
  findShown_ = false;
  if (finder_.ReportNotInChapter(page_.Current().chapter.type == ChapterType::kText)) FindInBook();
}

void MEMV::FindBefore(std::uint32_t line, int column) {
  ChapterMatch m = finder_.FindBeforeInChapter(line, column);
  bool wrapped = false;
  if (!m.found) {
    m = finder_.FindBeforeInChapter(UINT32_MAX, 1);
    // The only match is the one the page stands on: no wrap to tell.
    wrapped = m.found && !(m.lineNumber == line && m.column == column);
  }
  if (m.found) {
    ShowMatch(m, wrapped ? kWrapBackNotice : std::string_view());
    return;
  }
  match_.found = false;
  findShown_ = false;
  if (finder_.ReportNotInChapter(page_.Current().chapter.type == ChapterType::kText)) FindInBook();
}

void MEMV::FindInBook() {
  const BookMatches matches = finder_.FindInBook();
  if (matches.stopped) return;
  const std::optional<FoundChoice> chosen = finder_.ChooseFound(matches);
  if (!chosen) return;
  GoToChapterName(chosen->name.View(), false);
  if (pageResult_ == page_action::kOpen) findOnOpenLine_ = std::max<std::uint32_t>(chosen->line, 1);
}

void MEMV::FindOnOpenedPage(std::uint32_t line) {
  // The line the list showed; the chapter's first match should the line not hold one.
  ChapterMatch m = finder_.FindInChapter(line, 1);
  if (!m.found || m.lineNumber != line) m = finder_.FindInChapter(1, 1);
  if (m.found) ShowMatch(m, {});
}

void MEMV::ShowMatch(const ChapterMatch& m, std::string_view wrap) {
  TextViewRecord& view = page_.Current().view;
  const PageWindowRecord& window = page_.Current().window;
  const ChapterDescriptor& c = page_.Current().chapter;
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
  // The page is drawn afresh: no cell keeps an old mark.
  marks_.clear();
  dialogs_.memvMore.PushCursor();
  virtual_.ClearVirtualScreen(static_cast<std::uint8_t>(c.textAttribute));
  page_.RedrawPage();
  dialogs_.memvMore.PopCursor();
  page_.SelectLink(false);
  noticePending_ = wrap;
  match_.found = true;
  match_.chapter = c.name;
  match_.line = m.lineNumber;
  match_.column = m.column;
  findShown_ = true;
  MarkMatchesInWindow();
  virtual_.ShowVirtualScreen(page_.Current());
}

void MEMV::MarkMatchesInWindow() {
  const TextViewRecord& view = page_.Current().view;
  const PageWindowRecord& window = page_.Current().window;
  const ChapterDescriptor& c = page_.Current().chapter;
  const std::uint8_t plain =
      virtual_.Monochrome() ? 0x07 : static_cast<std::uint8_t>(c.textAttribute);
  std::uint8_t current = kMonochromeCurrent;
  std::uint8_t other = kMonochromeOther;
  if (!virtual_.Monochrome()) {
    current = plain == kCurrentMatch ? kCurrentMatchOtherwise : kCurrentMatch;
    other = plain == kOtherMatch ? kOtherMatchOtherwise : kOtherMatch;
  }
  // Every match on the window's rows, each cell's own attribute kept for ClearFindMarks.
  const int columns = VirtualScreenRecord::kColumns;
  const int textLength = static_cast<int>(finder_.Text().View().size());
  const bool currentHere = match_.found && match_.chapter == c.name;
  UnmarkMatches();
  std::uint32_t line = view.topLineNumber;
  const LineNode* node = view.topNode;
  for (int row = 1; row <= window.height && node != nullptr && node != view.lines.Tail();
       ++row, ++line, node = node->next) {
    for (const int at : finder_.MatchColumns(*node)) {
      const bool isCurrent = currentHere && line == match_.line && at == match_.column;
      const int cells = std::min(textLength, columns + 1 - at);
      for (int k = 0; k < cells; ++k) {
        marks_.push_back(MarkedCell{row, at + k, virtual_.Cells().Attribute(row, at + k)});
        virtual_.SetAttribute(row, at + k, isCurrent ? current : other);
      }
    }
  }
}

void MEMV::LeaveFindUnless(Key key) {
  ClearFindMarks();
  if (!KeepsFindShown(key)) findShown_ = false;
}

void MEMV::MarkFindAfterKey() {
  if (findShown_ && pageResult_ == page_action::kNone) MarkMatchesInWindow();
}

void MEMV::ShowFindNotice() {
  if (noticePending_.empty()) return;
  screen_.qvideo.CopyScreen(noticeScreen_, 0);
  dialogs_.memvMore.MessageBox('H', noticePending_);
  noticeShown_ = true;
  noticePending_ = {};
}

void MEMV::ClearFindMarks() {
  if (noticeShown_) {
    screen_.qvideo.CopyScreen(noticeScreen_, 1);
    noticeShown_ = false;
  }
  UnmarkMatches();
}

void MEMV::UnmarkMatches() {
  // Restored last to first, so that a cell marked twice gets its own attribute back.
  for (auto it = marks_.rbegin(); it != marks_.rend(); ++it) {
    virtual_.SetAttribute(it->row, it->column, it->saved);
  }
  marks_.clear();
}

}  // namespace viewer
