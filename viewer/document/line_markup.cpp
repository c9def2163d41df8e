#include "viewer/document/line_markup.h"

#include <string>

namespace viewer {

using container::WalkMarkup;

std::span<const std::uint8_t> LineBytes(const LineNode& node) {
  return std::span<const std::uint8_t>(node.text(), node.length);
}

void RenderMarkup(std::span<const std::uint8_t> source, const MarkupStyle& style,
                  std::span<std::uint8_t, VirtualScreenRecord::kRowBytes> row) {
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
  MarkupStyle style;
  style.linkOpen = linkOpen;
  style.linkClose = linkClose;
  LinkTarget result;
  std::size_t bodyStart = 0;
  WalkMarkup(
      source, style, [](int, std::uint8_t, std::uint8_t) {},
      [&](int column, std::size_t after) {
        if (!result.linkFound && column >= linkColumn) {
          result.linkFound = true;
          bodyStart = after;
        }
      });
  if (!result.linkFound) return result;
  // The link's bytes up to its closing character; a hidden target follows F0h.
  std::size_t i = bodyStart;
  while (i < source.size() && source[i] != 0x00 && source[i] != linkClose &&
         source[i] != kHiddenTargetByte) {
    if (source[i] == kAttributeEscape) {
      i += (i + 1 < source.size() && source[i + 1] == kAttributeEscape) ? 3 : 2;
    } else if (source[i] == kRunByte) {
      i += 3;
    } else {
      ++i;
    }
  }
  if (i >= source.size() || source[i] != kHiddenTargetByte) return result;
  result.hidden = true;
  std::string name;
  ++i;
  while (i < source.size() && source[i] != 0x00 && source[i] != linkClose) {
    const std::uint8_t b = source[i];
    if (b == kAttributeEscape) {
      i += (i + 1 < source.size() && source[i + 1] == kAttributeEscape) ? 3 : 2;
    } else if (b == kRunByte) {
      if (i + 2 < source.size()) name.append(source[i + 1], static_cast<char>(source[i + 2]));
      i += 3;
    } else {
      name.push_back(static_cast<char>(b));
      ++i;
    }
  }
  result.name.Assign(name);
  return result;
}

}  // namespace viewer
