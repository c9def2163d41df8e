#include "viewer/document/line_markup.h"

namespace viewer {

using container::WalkMarkup;

std::span<const std::uint8_t> LineBytes(const LineNode& node) {
  return std::span<const std::uint8_t>(node.Bytes(), node.length);
}

void RenderMarkup(std::span<const std::uint8_t> source, const MarkupStyle& style,
                  std::span<std::uint8_t, VirtualScreenRecord::kRowBytes> row) {
  // Stays 1 when no cell is written, so an empty source blanks the whole row in the plain
  // attribute.
  int next = 1;
  const std::uint8_t fill = WalkMarkup(
      source, style,
      [&](int column, std::uint8_t ch, std::uint8_t a) {
        row[static_cast<std::size_t>((column - 1) * 2)] = ch;
        row[static_cast<std::size_t>((column - 1) * 2 + 1)] = a;
        next = column + 1;
      },
      [](int, std::size_t) {});
  for (int column = next; column <= kRenderColumns; ++column) {
    row[static_cast<std::size_t>((column - 1) * 2)] = ' ';
    row[static_cast<std::size_t>((column - 1) * 2 + 1)] = fill;
  }
}

LinkTarget FindLinkTarget(std::span<const std::uint8_t> source, std::uint16_t linkColumn,
                          std::uint8_t linkOpen, std::uint8_t linkClose) {
  const container::LinkTargetName found =
      container::FindLinkTargetName(source, linkColumn, linkOpen, linkClose);
  LinkTarget result;
  result.linkFound = found.linkFound;
  result.hidden = found.hidden;
  result.name.Assign(found.name);
  return result;
}

}  // namespace viewer
