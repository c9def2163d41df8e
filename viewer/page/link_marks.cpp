/*
 * Searches the rendered page cell by cell for an opening link character and returns where it
 * stands with the text after it. The walk ends at the caller's count or at either edge of the
 * page, and then there is no result. The screen is only read.
 */
#include "viewer/page/link_marks.h"

#include <string>

namespace viewer {
namespace {

// Cells from (1, 1) to the last cell of row 26.
constexpr std::uint32_t kLastCell =
    CellNumber(VirtualScreenRecord::kRows - 1, VirtualScreenRecord::kColumns);

std::uint8_t CharacterOfCell(const VirtualScreenRecord& screen, std::uint32_t cell) {
  return screen.cells[VirtualScreenRecord::Index(1, 1) + cell * 2];
}

}  // namespace

std::optional<LinkMark> FindLinkMark(const VirtualScreenRecord& screen, std::uint32_t start,
                                     std::uint32_t count, bool backward, std::uint8_t linkOpen,
                                     std::uint8_t linkClose) {
  for (std::uint32_t k = 0; k < count; ++k) {
    // The cell number is unsigned, so going below cell 0 would wrap.
    if (backward && k > start) break;
    const std::uint32_t cell = backward ? start - k : start + k;
    if (cell > kLastCell) break;
    if (CharacterOfCell(screen, cell) != linkOpen) continue;
    LinkMark mark;
    mark.row = static_cast<std::uint16_t>(cell / VirtualScreenRecord::kColumns + 1);
    mark.column = static_cast<std::uint16_t>(cell % VirtualScreenRecord::kColumns + 1);
    std::string text;
    // Cells run in reading order, so a text may continue on the next row.
    for (std::uint32_t next = cell + 1; next <= kLastCell && text.size() < 78; ++next) {
      const std::uint8_t ch = CharacterOfCell(screen, next);
      if (ch == linkClose) break;
      text.push_back(static_cast<char>(ch));
    }
    mark.text.Assign(text);
    return mark;
  }
  return std::nullopt;
}

}  // namespace viewer
