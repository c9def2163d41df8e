// How a stored line becomes cells, and the glyphs of a window's frame: the rules that the
// viewer's page and marqelot-book's export both draw by, so that a book looks the same on the
// PC screen and in a browser. Pure code over bytes.
//
// Line markup: 0Dh x changes the attribute, 09h is four blanks, FFh n c repeats c n times,
// the chapter's two link characters open and close a link, and F0h inside a link hides the
// rest of it (the target's name). A row holds 132 cells; what lies beyond is not drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace viewer::container {

inline constexpr int kRowCells = 132;

struct MarkupStyle {
  std::uint8_t plain = 0x07;  // attribute of plain text
  std::uint8_t link = 0x0F;   // attribute of a link's visible text
  bool monochrome = false;    // every attribute change gives 07h
  std::uint8_t linkOpen = 0;
  std::uint8_t linkClose = 0;
  bool showLinkMarkers = true;
};

// The background colour in both halves: the character takes its cell but cannot be seen.
constexpr std::uint8_t HiddenAttribute(std::uint8_t a) {
  return static_cast<std::uint8_t>((a & 0xF0) | (a >> 4));
}

// Walks a line by the markup rules and hands each cell it writes to `put` (column from 1,
// character, attribute), and each opening link character to `opened` (its column and the
// index of the byte after it). Stops after column 132. Returns the attribute in force where
// it stopped, in which the rest of the row is filled.
template <typename Put, typename Opened>
std::uint8_t WalkMarkup(std::span<const std::uint8_t> source, const MarkupStyle& style, Put&& put,
                        Opened&& opened) {
  constexpr std::uint8_t kAttributeEscape = 0x0D, kTab = 0x09, kRun = 0xFF, kHidden = 0xF0;
  enum class LinkState { kOutside, kVisible, kHidden };
  std::uint8_t attr = style.plain;
  std::uint8_t saved = style.plain;
  LinkState state = LinkState::kOutside;
  int column = 1;
  std::size_t i = 0;
  auto write = [&](std::uint8_t ch, std::uint8_t a) {
    if (column <= kRowCells) put(column, ch, a);
    ++column;
  };
  auto marker = [&](std::uint8_t ch) {
    write(ch, style.showLinkMarkers ? attr : HiddenAttribute(attr));
  };
  while (i < source.size() && column <= kRowCells) {
    const std::uint8_t b = source[i++];
    if (b == 0x00) break;
    if (b == kAttributeEscape) {
      if (i >= source.size()) break;
      const std::uint8_t x = source[i++];
      if (x != kAttributeEscape) {
        attr = x;
      } else {
        if (i >= source.size()) break;
        attr = source[i++] == kAttributeEscape ? kAttributeEscape : 0x00;
      }
      if (style.monochrome) attr = 0x07;
    } else if (b == kTab) {
      for (int k = 0; k < 4; ++k) write(' ', attr);
    } else if (b == kRun) {
      if (i + 1 >= source.size()) break;
      const std::uint8_t n = source[i];
      const std::uint8_t c = source[i + 1];
      i += 2;
      for (int k = 0; k < n && column <= kRowCells; ++k) write(c, attr);
    } else if (b == style.linkOpen) {
      saved = attr;
      state = LinkState::kVisible;
      opened(column, i);
      marker(b);
      attr = style.link;
    } else if (b == style.linkClose) {
      state = LinkState::kOutside;
      attr = saved;
      marker(b);
    } else if (b == kHidden && state == LinkState::kVisible) {
      state = LinkState::kHidden;
    } else if (state == LinkState::kHidden) {
      // part of the hidden target name: takes no cell
    } else {
      write(b, attr);
    }
  }
  return attr;
}

// The chapter name that a link of `source` leads to: the first link whose opening character
// is drawn at `linkColumn` or later. Its hidden target (after F0h, runs expanded and
// attribute changes left out) when it has one; otherwise `hidden` is false and the caller
// takes the link's visible text.
struct LinkTargetName {
  bool linkFound = false;
  bool hidden = false;
  std::string name;
};
inline LinkTargetName FindLinkTargetName(std::span<const std::uint8_t> source, int linkColumn,
                                         std::uint8_t linkOpen, std::uint8_t linkClose) {
  constexpr std::uint8_t kAttributeEscape = 0x0D, kRun = 0xFF, kHidden = 0xF0;
  MarkupStyle style;
  style.linkOpen = linkOpen;
  style.linkClose = linkClose;
  LinkTargetName result;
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
  // Over an attribute change: 0Dh x, or 0Dh 0Dh y.
  auto skipEscape = [&](std::size_t i) {
    return i + ((i + 1 < source.size() && source[i + 1] == kAttributeEscape) ? 3 : 2);
  };
  // The link's bytes up to its closing character; a hidden target follows F0h.
  std::size_t i = bodyStart;
  while (i < source.size() && source[i] != 0x00 && source[i] != linkClose && source[i] != kHidden) {
    if (source[i] == kAttributeEscape) {
      i = skipEscape(i);
    } else {
      i += source[i] == kRun ? 3 : 1;
    }
  }
  if (i >= source.size() || source[i] != kHidden) return result;
  result.hidden = true;
  for (++i; i < source.size() && source[i] != 0x00 && source[i] != linkClose;) {
    const std::uint8_t b = source[i];
    if (b == kAttributeEscape) {
      i = skipEscape(i);
    } else if (b == kRun) {
      if (i + 2 < source.size())
        result.name.append(source[i + 1], static_cast<char>(source[i + 2]));
      i += 3;
    } else {
      result.name.push_back(static_cast<char>(b));
      ++i;
    }
  }
  return result;
}

// The eight characters of a frame: corners, then edges.
struct FrameCharacters {
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight;
  std::uint8_t top, bottom, left, right;
};

// The frame glyphs by style number.
inline constexpr FrameCharacters kFrameStyles[9] = {
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // any other number: blanks
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3},  // 1 single
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA},  // 2 double
    {0xDA, 0xB7, 0xD4, 0xBC, 0xC4, 0xCD, 0xB3, 0xBA},  // 3 single, double towards lower right
    {0xC9, 0xB8, 0xD3, 0xD9, 0xCD, 0xC4, 0xBA, 0xB3},  // 4 double towards upper left
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xC4, 0xBA, 0xBA},  // 5 double sides
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xCD, 0xB3, 0xB3},  // 6 double top and bottom
    {0xDB, 0xDB, 0xDF, 0xDF, 0xDB, 0xDF, 0xDB, 0xDB},  // 7 full blocks
    {0xDC, 0xDC, 0xDF, 0xDF, 0xC4, 0xDF, 0xDB, 0xDB},  // 8 half blocks, thin top edge
};

// Frame styles 1-8; any other style number is a frame of blanks.
constexpr const FrameCharacters& FrameStyle(std::uint16_t style) {
  return kFrameStyles[style >= 1 && style <= 8 ? style : 0];
}

}  // namespace viewer::container
