// Finding links on the rendered page: a link is the cell holding the chapter's opening link
// character, and its text is what the following cells show up to the closing character.
// Cells are counted in reading order from cell (1, 1) of the virtual screen.
#pragma once

#include <cstdint>
#include <optional>

#include "viewer/common/fixed_string.h"
#include "viewer/document/virtual_screen.h"
#include "viewer/state/page_view.h"

namespace viewer {

struct LinkMark {
  std::uint16_t row = 0;
  std::uint16_t column = 0;
  FixedString<79> text;  // at most 78 characters
};

// Cell number (0-based, reading order from (1, 1)) of a virtual cell, and back.
constexpr std::uint32_t CellNumber(std::uint16_t row, std::uint16_t column) {
  return static_cast<std::uint32_t>(row - 1) * VirtualScreenRecord::kColumns + (column - 1);
}

// Byte offset of a cell from cell (1, 1), as RecolourLink takes it.
constexpr std::uint32_t CellOffset(std::uint16_t row, std::uint16_t column) {
  return CellNumber(row, column) * 2;
}

// Visits `count` cells from `start` forward or backward and stops at the first opening
// link character.
std::optional<LinkMark> FindLinkMark(const VirtualScreenRecord& screen, std::uint32_t start,
                                     std::uint32_t count, bool backward, std::uint8_t linkOpen,
                                     std::uint8_t linkClose);

}  // namespace viewer
