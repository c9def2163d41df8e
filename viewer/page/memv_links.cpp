// Links on the page: the highlight, and the selection moved by Tab and Shift+Tab.
#include "viewer/page/link_marks.h"
#include "viewer/page/memv_page.h"

namespace viewer {
namespace {

constexpr std::uint32_t kCellsPerRow = VirtualScreenRecord::kColumns;

}  // namespace

void MemvPage::RecolourLink(const ChapterDescriptor& c, std::uint32_t offset,
                            std::uint8_t attribute) {
  if (virtual_.Monochrome()) {
    attribute =
        (attribute == c.linkAttribute && c.linkAttribute != c.selectedLinkAttribute) ? 0x0F : 0x7F;
  }
  // From the cell after the opening character along row 1's bytes, as the offset counts
  // them, up to the closing character.
  const VirtualScreenRecord& cells = virtual_.Cells();
  const std::size_t first = VirtualScreenRecord::Index(1, 1) + offset + 2;
  for (std::uint32_t visited = 0; visited < kCellsPerRow; ++visited) {
    const std::size_t i = first + visited * 2;
    if (i + 1 >= cells.cells.size()) break;
    if (cells.cells[i] == static_cast<std::uint8_t>(c.linkClose)) break;
    virtual_.SetAttribute(static_cast<int>(i / VirtualScreenRecord::kRowBytes),
                          static_cast<int>(i % VirtualScreenRecord::kRowBytes / 2 + 1), attribute);
  }
}

void MemvPage::ClearSelection() {
  TextViewRecord& view = current_.view;
  if (view.linkRow != 0) {
    RecolourLink(CellOffset(view.linkRow, view.linkColumn),
                 static_cast<std::uint8_t>(current_.chapter.linkAttribute));
  }
  view.linkRow = 0;
  view.linkColumn = 0;
  view.linkText.Clear();
}

void MemvPage::SelectLink(bool backward) {
  const ChapterDescriptor& c = current_.chapter;
  if (c.type != ChapterType::kText) return;
  TextViewRecord& view = current_.view;
  const auto open = static_cast<std::uint8_t>(c.linkOpen);
  const auto close = static_cast<std::uint8_t>(c.linkClose);
  const std::uint32_t windowCells = current_.window.height * kCellsPerRow;
  std::optional<LinkMark> found;
  if (view.linkRow != 0) {
    RecolourLink(CellOffset(view.linkRow, view.linkColumn),
                 static_cast<std::uint8_t>(c.linkAttribute));
    const std::uint32_t selected = CellNumber(view.linkRow, view.linkColumn);
    if (!backward) {
      if (selected + 1 < windowCells) {
        found = FindLinkMark(virtual_.Cells(), selected + 1, windowCells - selected - 1, false,
                             open, close);
      }
    } else if (selected > 0) {
      found = FindLinkMark(virtual_.Cells(), selected - 1, selected, true, open, close);
    }
  }
  if (!found) {
    found = backward
                ? FindLinkMark(virtual_.Cells(), windowCells - 1, windowCells, true, open, close)
                : FindLinkMark(virtual_.Cells(), 0, windowCells, false, open, close);
  }
  if (found) {
    view.linkText.Assign(found->text.View().substr(0, 20));
    view.linkRow = found->row;
    view.linkColumn = found->column;
    RecolourLink(CellOffset(view.linkRow, view.linkColumn),
                 static_cast<std::uint8_t>(c.selectedLinkAttribute));
  } else {
    view.linkRow = 0;
    view.linkColumn = 0;
    view.linkText.Clear();
  }
  if (DisplayAllowed()) virtual_.ShowVirtualScreen(current_);
}

}  // namespace viewer
