#include "viewer/document/virtual.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "viewer/document/line_markup.h"

namespace viewer {
namespace {

constexpr std::uint16_t kColourSegment = 0xB800;
constexpr std::uint16_t kMonoSegment = 0xB000;
constexpr std::uint16_t kColourStatusPort = 0x3DA;
constexpr std::uint16_t kMonoStatusPort = 0x3BA;
constexpr std::uint8_t kHorizontalRetrace = 0x01;
constexpr std::uint16_t kBiosDataSegment = 0x40;
constexpr std::uint16_t kBiosVideoMode = 0x49;

}  // namespace

Virtual::Virtual(platform::Pc& machine, Screen& screen) : machine_(machine), screen_(screen) {}

void Virtual::ClearVirtualScreen(std::uint8_t attribute) {
  if (monochrome_) attribute = 0x07;
  auto& cells = cells_.cells;
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = ' ';
    cells[i + 1] = attribute;
  }
}

void Virtual::ScrollVirtualScreen(std::uint16_t n, std::uint8_t attribute, bool up) {
  if (n == 0 || n > 50) {
    ClearVirtualScreen(attribute);
    return;
  }
  if (n > 24) return;  // lies outside the 25 page rows; the page window always passes 1
  auto& cells = cells_.cells;
  const std::size_t rowBytes = VirtualScreenRecord::kRowBytes;
  const std::size_t moved = (25 - n) * rowBytes;
  if (up) {
    std::memmove(&cells[VirtualScreenRecord::Index(1, 1)],
                 &cells[VirtualScreenRecord::Index(1 + n, 1)], moved);
  } else {
    std::memmove(&cells[VirtualScreenRecord::Index(1 + n, 1)],
                 &cells[VirtualScreenRecord::Index(1, 1)], moved);
  }
}

void Virtual::RenderLine(const ChapterDescriptor& chapter, const LineNode* line,
                         std::uint16_t row) {
  MarkupStyle style;
  style.monochrome = monochrome_;
  style.plain = style.monochrome ? 0x07 : static_cast<std::uint8_t>(chapter.textAttribute);
  style.link = style.monochrome ? 0x0F : static_cast<std::uint8_t>(chapter.linkAttribute);
  style.linkOpen = static_cast<std::uint8_t>(chapter.linkOpen);
  style.linkClose = static_cast<std::uint8_t>(chapter.linkClose);
  style.showLinkMarkers = chapter.showLinkMarkers != 0;
  std::span<const std::uint8_t> source;
  if (line != nullptr) source = LineBytes(*line);
  auto& cells = cells_.cells;
  std::span<std::uint8_t, VirtualScreenRecord::kRowBytes> target(
      &cells[VirtualScreenRecord::Index(row, 1)], VirtualScreenRecord::kRowBytes);
  RenderMarkup(source, style, target);
}

void Virtual::ShowVirtualScreen(const PageView& page) {
  const PageWindowRecord& window = page.window;
  // Only the 25 page rows exist; a height that wrapped round (a frame whose bottom is not
  // below its top) would otherwise never end the loop.
  const int rows = std::min<int>(window.height, VirtualScreenRecord::kRows - 2);
  for (int r = 1; r <= rows; ++r) {
    const std::size_t source = VirtualScreenRecord::Index(r, page.view.horizontalOffset + 1);
    const auto offset =
        static_cast<std::uint16_t>((window.top + r - 2) * 160 + (window.left - 1) * 2);
    CopyCells(source, offset, window.width);
  }
}

void Virtual::CopyCells(std::size_t source, std::uint16_t offset, std::uint16_t count) {
  screen_.souris.HidePointerForOutput();
  const bool mono = machine_.PeekByte(kBiosDataSegment, kBiosVideoMode) == 7;
  const std::uint16_t segment = mono ? kMonoSegment : kColourSegment;
  const std::uint16_t status = mono ? kMonoStatusPort : kColourStatusPort;
  const auto& cells = cells_.cells;
  const std::size_t available = (cells.size() - std::min(source, cells.size())) / 2;
  count = static_cast<std::uint16_t>(std::min<std::size_t>(count, available));
  const auto word = [&cells, source](std::size_t k) {
    const std::size_t i = source + k * 2;
    return static_cast<std::uint16_t>(cells[i] | cells[i + 1] << 8);
  };
  if (cga_ && status == kColourStatusPort) {
    for (std::uint16_t k = 0; k < count; ++k) {
      // Writing outside the retrace shows snow on a CGA: wait for the end of a retrace in
      // progress, then for the start of the next one, and store the cell in one go.
      while (machine_.In(status) & kHorizontalRetrace) {
      }
      machine_.Cli();
      while (!(machine_.In(status) & kHorizontalRetrace)) {
      }
      machine_.PokeWord(segment, static_cast<std::uint16_t>(offset + k * 2), word(k));
      machine_.Sti();
    }
  } else {
    // A row at most, one block store at a time.
    std::array<std::uint16_t, VirtualScreenRecord::kColumns> row;
    for (std::uint16_t k = 0; k < count;) {
      const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(count - k, row.size()));
      for (std::uint16_t j = 0; j < n; ++j) row[j] = word(k + j);
      machine_.PokeWords(segment, static_cast<std::uint16_t>(offset + k * 2),
                         std::span(row).first(n));
      k = static_cast<std::uint16_t>(k + n);
    }
  }
  screen_.souris.RestorePointerAfterOutput();
}

}  // namespace viewer
