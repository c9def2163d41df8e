// The markup of a stored line and how it becomes cells (format/line_cells.h holds the
// rules): 0Dh x changes the attribute, 09h is four blanks, FFh n c repeats c n times, the
// chapter's two link characters open and close a link, and F0h inside a link hides the rest
// of it (the target's name). The page window, the link selection and the mouse all count
// columns by these rules, so they live in one place.
#pragma once

#include <cstdint>
#include <span>

#include "format/line_cells.h"
#include "viewer/common/fixed_string.h"
#include "viewer/document/virtual_screen.h"
#include "viewer/state/page_view.h"

namespace viewer {

inline constexpr std::uint8_t kAttributeEscape = 0x0D;
inline constexpr std::uint8_t kTabByte = 0x09;
inline constexpr std::uint8_t kRunByte = 0xFF;
inline constexpr std::uint8_t kHiddenTargetByte = 0xF0;
inline constexpr std::uint8_t kEndLineByte = 0xFE;
inline constexpr int kRenderColumns = VirtualScreenRecord::kColumns;

// The rendering rules themselves are the container's, shared with marqelot-book's export.
using container::HiddenAttribute;
using container::MarkupStyle;
static_assert(container::kRowCells == kRenderColumns);

// The bytes of a stored line as far as they were stored (terminator included).
std::span<const std::uint8_t> LineBytes(const LineNode& node);

// Renders `source` (empty for a blank row) into one row of 132 cells (264 bytes: character,
// attribute), filling the rest of the row with blanks.
void RenderMarkup(std::span<const std::uint8_t> source, const MarkupStyle& style,
                  std::span<std::uint8_t, VirtualScreenRecord::kRowBytes> row);

// The chapter name a link of `source` leads to: the first link whose opening character is
// shown at `linkColumn` or later. Its hidden target (after F0h, runs expanded and colour
// escapes removed) when it has one; otherwise nothing is found and the caller uses the
// link's visible text.
struct LinkTarget {
  bool linkFound = false;
  bool hidden = false;
  FixedString<264> name;
};
LinkTarget FindLinkTarget(std::span<const std::uint8_t> source, std::uint16_t linkColumn,
                          std::uint8_t linkOpen, std::uint8_t linkClose);

}  // namespace viewer
