/*
 * Turns a stored line's markup bytes into screen cells and finds the hidden chapter name behind a
 * link. Both jobs go through one walker, which owns the column count, so the column where a link
 * is drawn is the column where it is later looked up. Rendering uses its cell callback; the lookup
 * uses its link callback, then reads the link's raw bytes itself.
 */
#include "viewer/document/line_markup.h"

#include <string>

namespace viewer {
namespace {

enum class LinkState { kOutside, kVisible, kHidden };

// Walks a line by the rendering rules and hands each cell it would write to `put`
// (column from 1, character, attribute), and each opening link character with its column
// and the index of the byte after it to `opened`. Stops after column 132. Returns the
// attribute in force where it stopped, in which the rest of the row is filled.
template <typename Put, typename Opened>
std::uint8_t WalkMarkup(std::span<const std::uint8_t> source, const MarkupStyle& style, Put&& put,
                        Opened&& opened) {
  std::uint8_t attr = style.plain;
  std::uint8_t saved = style.plain;
  LinkState state = LinkState::kOutside;
  int column = 1;
  std::size_t i = 0;
  // The column advances even when no cell is written: a tab at column 131 fills 131 and 132 and
  // leaves 135, which ends the walk.
  auto write = [&](std::uint8_t ch, std::uint8_t a) {
    if (column <= kRenderColumns) put(column, ch, a);
    ++column;
  };
  // A concealed marker still takes its cell, so columns do not depend on showLinkMarkers;
  // attribute 1Eh becomes 11h.
  auto marker = [&](std::uint8_t ch) {
    write(ch, style.showLinkMarkers ? attr : HiddenAttribute(attr));
  };
  while (i < source.size() && column <= kRenderColumns) {
    const std::uint8_t b = source[i++];
    if (b == 0x00) break;
    if (b == kAttributeEscape) {
      if (i >= source.size()) break;
      const std::uint8_t x = source[i++];
      if (x != kAttributeEscape) {
        attr = x;
      } else {
        if (i >= source.size()) break;
        // A doubled escape takes a third byte: 0Dh 0Dh 0Dh sets attribute 0Dh, and a different
        // third byte sets 00h.
        attr = source[i++] == kAttributeEscape ? kAttributeEscape : 0x00;
      }
      if (style.monochrome) attr = 0x07;
    } else if (b == kTabByte) {
      for (int k = 0; k < 4; ++k) write(' ', attr);
    } else if (b == kRunByte) {
      if (i + 1 >= source.size()) break;
      const std::uint8_t n = source[i];
      const std::uint8_t c = source[i + 1];
      i += 2;
      for (int k = 0; k < n && column <= kRenderColumns; ++k) write(c, attr);
    } else if (b == style.linkOpen) {
      // Kept so that colour changes inside the link end with it.
      saved = attr;
      state = LinkState::kVisible;
      // Called before the marker is written, while the column is still the marker's own.
      opened(column, i);
      marker(b);
      attr = style.link;
    } else if (b == style.linkClose) {
      state = LinkState::kOutside;
      // Restored before the marker, so both markers are drawn in the surrounding colour, not the
      // link's.
      attr = saved;
      marker(b);
    } else if (b == kHiddenTargetByte && state == LinkState::kVisible) {
      state = LinkState::kHidden;
    } else if (state == LinkState::kHidden) {
      // part of the hidden target name: takes no cell
    } else {
      write(b, attr);
    }
  }
  return attr;
}

}  // namespace

std::span<const std::uint8_t> LineBytes(const LineNode& node) {
  return std::span<const std::uint8_t>(node.text(), node.length);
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
  // The default colours will do, since they never move a column.
  MarkupStyle style;
  style.linkOpen = linkOpen;
  style.linkClose = linkClose;
  LinkTarget result;
  std::size_t bodyStart = 0;
  WalkMarkup(
      source, style, [](int, std::uint8_t, std::uint8_t) {},
      [&](int column, std::size_t after) {
        // With links opening at columns 1, 20 and 40, a linkColumn of 15 selects the one at 20.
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
      // Escapes and runs are stepped over whole, so a parameter equal to F0h or the closing
      // character does not end the scan.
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
      // FFh 03h 41h adds "AAA"; a run cut off by the line's end adds nothing.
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
