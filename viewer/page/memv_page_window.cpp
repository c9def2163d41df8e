// The page window: frame, rendering from the stored lines, scrolling, status and title lines.
// Invariant after each operation: topNode is on window row 1, currentNode on the current
// row (cursorRow), and virtual rows 1..height hold the lines from topNode on.
#include <algorithm>
#include <cstdio>

#include "viewer/page/link_marks.h"
#include "viewer/page/memv_page.h"

namespace viewer {
namespace {

// A line number right-aligned in six places; longer numbers take their full width.
FixedString<12> LineNumberText(std::uint32_t n) {
  // The ten digits of the largest 32-bit number and the terminator fit in 12 bytes.
  char text[12];
  std::snprintf(text, sizeof text, "%6u", static_cast<unsigned>(n));
  return FixedString<12>(text);
}

// The virtual screen has 25 page rows. A window that claims more (a frame whose bottom lies
// above its top gives a height that wrapped round) is rendered on those rows only.
constexpr std::uint16_t kPageRows = VirtualScreenRecord::kRows - 2;

std::uint16_t RenderedRows(const PageWindowRecord& window) {
  return std::min(window.height, kPageRows);
}

bool IsLastOrTail(const TextViewRecord& view, const LineNode* node) {
  return node == nullptr || node == view.lines.Tail() || node->next == nullptr ||
         node->next == view.lines.Tail();
}

}  // namespace

void MemvPage::RedrawPage(PageView& page) {
  if (!DisplayAllowed()) return;
  TextViewRecord& view = page.view;
  dialogs_.memvMore.PushCursor();
  screen_.qvideo.HideCursor();
  LineNode* const keptNode = view.currentNode;
  const std::uint32_t keptNumber = view.currentLineNumber;
  view.currentNode = view.topNode;
  view.currentLineNumber = view.topLineNumber;
  for (std::uint16_t r = 1; r <= RenderedRows(page.window); ++r) {
    if (view.currentNode != nullptr && view.currentNode != view.lines.Tail()) {
      virtual_.RenderLine(page.chapter, view.currentNode, r);
      view.currentNode = view.currentNode->next;
    } else {
      virtual_.RenderLine(page.chapter, nullptr, r);
    }
    ++view.currentLineNumber;
  }
  view.currentNode = keptNode;
  view.currentLineNumber = keptNumber;
  if (view.linkRow != 0) {
    RecolourLink(page.chapter, CellOffset(view.linkRow, view.linkColumn),
                 static_cast<std::uint8_t>(page.chapter.selectedLinkAttribute));
  }
  virtual_.ShowVirtualScreen(page);
  ShowLineNumber(page.chapter, view.currentLineNumber);
  dialogs_.memvMore.PopCursor();
  screen_.qvideo.HideCursor();
}

void MemvPage::LineDown(bool show, bool render) {
  TextViewRecord& view = current_.view;
  const PageWindowRecord& window = current_.window;
  while (!IsLastOrTail(view, view.currentNode)) {
    view.currentNode = view.currentNode->next;
    ++view.currentLineNumber;
    if (view.cursorRow == window.bottom) {
      view.topNode = view.topNode->next;
      ++view.topLineNumber;
      if (render) {
        virtual_.ScrollVirtualScreen(1, static_cast<std::uint8_t>(current_.chapter.textAttribute),
                                     true);
        if (window.height <= kPageRows)
          virtual_.RenderLine(current_.chapter, view.currentNode, window.height);
      }
      if (show) virtual_.ShowVirtualScreen(current_);
      view.linkRow = view.linkRow > 1 ? static_cast<std::uint16_t>(view.linkRow - 1) : 0;
      break;
    }
    ++view.cursorRow;
  }
  if (view.linkRow == 0) {
    view.linkColumn = 0;
    view.linkText.Clear();
    if (show) SelectLink(false);
  }
}

void MemvPage::LineUp(bool show) {
  TextViewRecord& view = current_.view;
  const PageWindowRecord& window = current_.window;
  while (view.currentNode != nullptr && view.currentNode->previous != nullptr &&
         view.currentNode != view.lines.Head()) {
    view.currentNode = view.currentNode->previous;
    --view.currentLineNumber;
    if (view.cursorRow == window.top) {
      virtual_.ScrollVirtualScreen(1, static_cast<std::uint8_t>(current_.chapter.textAttribute),
                                   false);
      view.topNode = view.topNode->previous;
      --view.topLineNumber;
      virtual_.RenderLine(current_.chapter, view.currentNode, 1);
      if (show) virtual_.ShowVirtualScreen(current_);
      // A selection on the last two rows is dropped although its link may still be seen.
      if (view.linkRow != 0 && view.linkRow < window.bottom - window.top) {
        ++view.linkRow;
      } else {
        // A link moved from the second-last row onto the last one is still seen: it loses its
        // highlight with the selection, or the window would show two selected links.
        if (view.linkRow != 0 && view.linkRow + 1 <= window.height) {
          RecolourLink(CellOffset(static_cast<std::uint16_t>(view.linkRow + 1), view.linkColumn),
                       static_cast<std::uint8_t>(current_.chapter.linkAttribute));
        }
        view.linkRow = 0;
      }
      break;
    }
    --view.cursorRow;
  }
  if (view.linkRow == 0) {
    view.linkColumn = 0;
    view.linkText.Clear();
    if (show) SelectLink(true);
  }
}

void MemvPage::PageDown() {
  ClearSelection();
  for (std::uint16_t i = 0; i < current_.window.height; ++i) LineDown(false, true);
  virtual_.ShowVirtualScreen(current_);
  SelectLink(false);
}

void MemvPage::PageUp() {
  ClearSelection();
  for (std::uint16_t i = 0; i < current_.window.height; ++i) LineUp(false);
  virtual_.ShowVirtualScreen(current_);
  SelectLink(false);
}

void MemvPage::GoToFirstLine() {
  TextViewRecord& view = current_.view;
  screen_.qvideo.HideCursor();
  ClearSelection();
  view.currentLineNumber = 1;
  view.cursorColumn = current_.window.left;
  view.cursorRow = current_.window.top;
  view.currentNode = view.lines.Head();
  view.topNode = view.lines.Head();
  view.topLineNumber = 1;
  dialogs_.memvMore.PushCursor();
  virtual_.ClearVirtualScreen(static_cast<std::uint8_t>(current_.chapter.textAttribute));
  RedrawPage();
  dialogs_.memvMore.PopCursor();
  SelectLink(false);
  screen_.qvideo.HideCursor();
}

void MemvPage::GoToLastLine() {
  TextViewRecord& view = current_.view;
  screen_.qvideo.HideCursor();
  ClearSelection();
  virtual_.ClearVirtualScreen(static_cast<std::uint8_t>(current_.chapter.textAttribute));
  while (!IsLastOrTail(view, view.currentNode)) LineDown(false, false);
  RedrawPage();
  SelectLink(false);
}

void MemvPage::ScrollLeft() {
  if (current_.view.horizontalOffset > 0) {
    --current_.view.horizontalOffset;
    virtual_.ShowVirtualScreen(current_);
  }
}

void MemvPage::ScrollRight() {
  if (current_.view.horizontalOffset + current_.window.width < VirtualScreenRecord::kColumns) {
    ++current_.view.horizontalOffset;
    virtual_.ShowVirtualScreen(current_);
  }
}

void MemvPage::DrawPageFrame(const PageView& page) {
  if (!DisplayAllowed()) return;
  const ChapterDescriptor& c = page.chapter;
  dialogs_.memvMore.PushCursor();
  if (c.frameStyle != 0) {
    const bool mono = virtual_.Monochrome();
    DrawFrame(c.frameTop, c.frameLeft, static_cast<std::uint16_t>(c.frameBottom - c.frameTop + 1),
              static_cast<std::uint16_t>(c.frameRight - c.frameLeft + 1),
              mono ? 0x07 : static_cast<std::uint8_t>(c.upperAttribute),
              mono ? 0x07 : static_cast<std::uint8_t>(c.textAttribute),
              mono ? 0x0F : static_cast<std::uint8_t>(c.lowerAttribute), c.frameStyle, c.shadow);
  }
  if (page.window.buttons) DrawButtonBar(page);
  dialogs_.memvMore.PopCursor();
}

void MemvPage::DrawFrame(std::uint16_t row, std::uint16_t column, std::uint16_t height,
                         std::uint16_t width, std::uint8_t upperAttr, std::uint8_t /*fillAttr*/,
                         std::uint8_t lowerAttr, std::uint16_t style, std::uint16_t shadow) {
  screen_.qvideo.HideCursor();
  if (height < 2) height = 2;
  if (width < 2) width = 2;
  if (column + width > 81 || row + height > 26) return;
  const FrameCharacters& frame = FrameStyle(style);
  const std::uint16_t bottom = static_cast<std::uint16_t>(row + height - 1);
  const std::uint16_t right = static_cast<std::uint16_t>(column + width - 1);
  const std::uint16_t shadowColumn = static_cast<std::uint16_t>(column + width);
  const std::uint16_t middle = static_cast<std::uint16_t>(row + (height - 1) / 2);
  std::uint16_t up = middle;
  std::uint16_t down = middle;
  // The sides open from the middle row outwards; the interior is left as it is.
  auto side = [&](std::uint16_t r) {
    screen_.grafik.RepeatCharAt(frame.left, r, column, upperAttr, 1);
    screen_.grafik.RepeatCharAt(frame.right, r, right, lowerAttr, 1);
  };
  do {
    side(down);
    side(up);
    if (shadow == 1 && shadowColumn < 80) {
      screen_.qvideo.SetCellAttribute(0x07, shadowColumn, down);
      screen_.qvideo.SetCellAttribute(0x07, shadowColumn, up);
    }
    if (up != row + 1) --up;
    ++down;
  } while (down < bottom);
  screen_.grafik.RepeatCharAt(frame.topLeft, row, column, upperAttr, 1);
  screen_.grafik.RepeatCharAt(frame.top, row, static_cast<std::uint16_t>(column + 1), upperAttr,
                              static_cast<std::uint16_t>(width - 2));
  screen_.grafik.RepeatCharAt(frame.topRight, row, right, upperAttr, 1);
  screen_.grafik.RepeatCharAt(frame.bottomLeft, bottom, column, lowerAttr, 1);
  screen_.grafik.RepeatCharAt(frame.bottom, bottom, static_cast<std::uint16_t>(column + 1),
                              lowerAttr, static_cast<std::uint16_t>(width - 2));
  screen_.grafik.RepeatCharAt(frame.bottomRight, bottom, right, lowerAttr, 1);
  if (shadow == 1) {
    screen_.qvideo.SetCellAttribute(0x07, shadowColumn, bottom);
    if (bottom + 1 <= 25) {
      for (std::uint16_t c = static_cast<std::uint16_t>(column + 1); c <= shadowColumn; ++c) {
        screen_.qvideo.SetCellAttribute(0x07, c, static_cast<std::uint16_t>(bottom + 1));
      }
    }
  }
}

void MemvPage::ShowLineNumber(const ChapterDescriptor& c, std::uint32_t n) {
  if (!DisplayAllowed()) return;
  dialogs_.memvMore.PushCursor();
  if (c.statusRow != 0 && n > 0) {
    screen_.grafik.WriteAt(LineNumberText(n).View(), c.statusRow, c.statusColumn,
                           static_cast<std::uint8_t>(c.statusAttribute));
  }
  dialogs_.memvMore.PopCursor();
}

void MemvPage::ShowPosition(std::uint32_t current, std::uint32_t total) {
  if (!DisplayAllowed()) return;
  const ChapterDescriptor& c = current_.chapter;
  const auto attribute = static_cast<std::uint8_t>(c.statusAttribute);
  dialogs_.memvMore.PushCursor();
  ShowLineNumber(current);
  if (c.statusRow != 0 && total > 0) {
    screen_.grafik.WriteAt("/", c.statusRow, static_cast<std::uint16_t>(c.statusColumn + 6),
                           attribute);
    screen_.grafik.WriteAt(LineNumberText(total).View(), c.statusRow,
                           static_cast<std::uint16_t>(c.statusColumn + 7), attribute);
    screen_.grafik.WriteAt(c.printAllowed ? " \x9E" : "  ", c.statusRow,
                           static_cast<std::uint16_t>(c.statusColumn + 13), attribute);
  }
  if (c.titleRow != 0) {
    screen_.grafik.WriteAt(c.title.View(), c.titleRow, c.titleColumn,
                           static_cast<std::uint8_t>(c.titleAttribute));
  }
  dialogs_.memvMore.PopCursor();
}

void MemvPage::ToggleMonochrome() {
  virtual_.ToggleMonochrome();
  DrawPageFrame();
  RedrawPage();
}

}  // namespace viewer
